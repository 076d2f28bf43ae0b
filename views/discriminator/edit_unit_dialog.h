// EditUnitDialogEx (template 125, "Edit Unit"): a unit's name, its colour chosen from the unit
// colour palette's menu colours, and the fit tolerance of a template unit, shown in the
// channel's prefixed unit. The Discriminator's "Edit..." button runs it.
//
//   EditUnitDialogEx dialog(view, name, u"mV", colour, tolerance, 0.001, kTemplateUnitType);
//   if (dialog.Execute() == IDOK) Apply(dialog.Name(), dialog.Colour(), dialog.Tolerance());
#pragma once

#include <cstdint>

#include "foundation/controls/colour_menu.h"
#include "foundation/controls/dialog_base.h"
#include "foundation/controls/double_edit.h"
#include "foundation/qmk_string.h"
#include "platform/owl/controls.h"

namespace Neuvane {

class EditUnitDialogEx : public QMK::DialogBase {
 public:
  // The unit types: only template units have a fit tolerance.
  static constexpr int32_t kTemplateUnit = 1;
  static constexpr int32_t kContourUnit = 2;
  // The colour items' ids: 700 + k for the palette's menu colour k.
  static constexpr int kFirstColourId = 700;
  static constexpr uint kNameLimit = 64;

  // tolerance in the channel's base unit; displayFactor the base unit per shown unit (0.001
  // for millivolts: the edit shows tolerance / displayFactor). The colour items are the
  // palette's menu colours as it stands now.
  EditUnitDialogEx(TWindow* parent, const QMK::String& name, const QMK::String& units,
                   COLORREF colour, double tolerance, double displayFactor, int32_t unitType);

  // SetupWindow(): the name, the tolerance shown, the swatch of exactly the unit's colour
  // checked (none for another colour), the units; the tolerance disabled unless a template's.
  void SetupWindow() override;
  // CmOk(): the name as typed, the colour of the checked swatch (the old one when none is),
  // and the tolerance: the value typed × the factor, or exactly the old one while the edit
  // still shows the value it was given (so that a dialog nobody edited changes nothing).
  void CmOk() override;

  const QMK::String& Name() const { return name_; }
  COLORREF Colour() const { return colour_; }
  double Tolerance() const { return tolerance_; }
  TColourMenu<PopupMenu>& ColourButton() const { return *colourButton_; }

 private:
  // Children of the dialog, deleted with it.
  TEdit* nameEdit_;
  DoubleEdit* toleranceEdit_;
  TColourMenu<PopupMenu>* colourButton_;
  TStatic* unitsLabel_;
  QMK::String units_;
  QMK::String name_;
  double tolerance_;
  double displayFactor_;
  COLORREF colour_;
  int32_t unitType_;
  double shown_ = 0.0;  // what the tolerance edit was given
};

}  // namespace Neuvane
