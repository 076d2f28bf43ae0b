#include "views/discriminator/edit_unit_dialog.h"

#include <cmath>

#include "resources/module_dialogs.h"
#include "views/unit_colour_palette.h"

namespace Neuvane {

EditUnitDialogEx::EditUnitDialogEx(TWindow* parent, const QMK::String& name,
                                   const QMK::String& units, COLORREF colour, double tolerance,
                                   double displayFactor, int32_t unitType)
    : TWindow(parent, nullptr, nullptr),
      DialogBase(parent, DialogId::kEditUnit, nullptr),
      nameEdit_(new TEdit(this, DialogId::kUnitNameEdit, kNameLimit)),
      toleranceEdit_(new DoubleEdit(this, DialogId::kToleranceEdit)),
      colourButton_(new TColourMenu<PopupMenu>(this)),
      unitsLabel_(new TStatic(this, DialogId::kToleranceUnitsText)),
      units_(units),
      name_(name),
      tolerance_(tolerance),
      // A factor of 0 would show every tolerance as infinite.
      displayFactor_(std::isfinite(displayFactor) && displayFactor != 0.0 ? displayFactor : 1.0),
      colour_(colour),
      unitType_(unitType) {
  const UnitColourPalette& palette = UnitColourPalette::Current();
  // The items refer to the palette's own table, which lives for the process.
  const COLORREF* colours = palette.Colours().data() + palette.MenuStart();
  for (int k = 0; k < palette.MenuCount(); ++k)
    colourButton_->AppendColour(static_cast<UINT>(kFirstColourId + k), colours + k);
}

void EditUnitDialogEx::SetupWindow() {
  DialogBase::SetupWindow();
  nameEdit_->SetText(name_.CStr());
  shown_ = tolerance_ / displayFactor_;
  toleranceEdit_->SetValue(shown_);
  colourButton_->SelectColour(colour_);
  unitsLabel_->SetText(units_.CStr());
  if (unitType_ != kTemplateUnit) toleranceEdit_->EnableWindow(false);
}

void EditUnitDialogEx::CmOk() {
  DialogBase::CmOk();
  name_ = QMK::String(nameEdit_->GetText().c_str());
  COLORREF chosen = 0;
  if (colourButton_->GetSelectedColour(chosen) > 0) colour_ = chosen;
  // Shown and read back, a tolerance would come back rounded to nine digits and scaled twice.
  const double typed = toleranceEdit_->GetValue();
  if (!(typed == shown_)) tolerance_ = typed * displayFactor_;
}

}  // namespace Neuvane
