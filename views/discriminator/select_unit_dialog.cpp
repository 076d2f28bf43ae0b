/*
 * Fills a combo box with the units of the document's current channel and turns the chosen item
 * back into a unit id. SetupWindow stores each id as item data beside its name and records in
 * hasUnits_ whether there were any; CmOk reads the id from the selection, or cancels without
 * touching unitId_.
 */
#include "views/discriminator/select_unit_dialog.h"

#include <vector>

#include "analysis/spike_doc.h"
#include "resources/module_dialogs.h"

namespace Neuvane {

SelectUnitDlg::SelectUnitDlg(TWindow* parent, SpikeDoc* document)
    : TWindow(parent, nullptr, nullptr),
      DialogBase(parent, DialogId::kSelectUnit, nullptr),
      parent_(parent),
      document_(document),
      unitCombo_(new TComboBox(this, DialogId::kSelectUnitCombo, 0)) {}

void SelectUnitDlg::SetupWindow() {
  DialogBase::SetupWindow();
  std::vector<QMK::String> names;
  std::vector<int32_t> ids;
  if (document_ && document_->spikeData)
    document_->spikeData->GetUnitsForChannel(document_->CurrentChannel(), names, ids, false);
  hasUnits_ = !ids.empty();
  if (!hasUnits_) {
    unitCombo_->EnableWindow(false);
    unitCombo_->AddString(u"No Units");
  } else {
    unitCombo_->EnableWindow(true);
    for (size_t i = 0; i < ids.size() && i < names.size(); ++i) {
      const int index = unitCombo_->AddString(names[i].CStr());
      // The id goes to the index AddString returned, not to i, because a sorted list may place the
      // name elsewhere.
      if (index >= 0) unitCombo_->SetItemData(index, static_cast<LPARAM>(ids[i]));
    }
  }
  unitCombo_->SetSelIndex(0);
}

void SelectUnitDlg::CmOk() {
  if (!hasUnits_) {
    // "No Units" carries no unit id: nothing to assign.
    CmCancel();
    return;
  }
  const int index = unitCombo_->GetSelIndex();
  if (index < 0) {
    CmCancel();
    return;
  }
  unitId_ = static_cast<int32_t>(unitCombo_->GetItemData(index));
  DialogBase::CmOk();
}

}  // namespace Neuvane
