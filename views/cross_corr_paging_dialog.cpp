/*
 * Joins a reference source combo to the base's paging controls. Setup fills names_ in step with
 * the combo's items, and OK uses that list to turn the chosen item back into a channel name.
 */
#include "views/cross_corr_paging_dialog.h"

#include "resources/module_dialogs.h"
#include "views/event_channel_combo.h"

namespace Neuvane {

namespace {

constexpr PagingRefusals kRefusals = {
    u"Error in Paging Options", u"Blocks Per Page must be greater than zero",
    u"Fixed Duration must be greater than zero", u"Sweeps Per Page must be greater than zero"};

}  // namespace

// TWindow is a virtual base, so this most derived class initialises it itself.
CrossCorrPagingDialog::CrossCorrPagingDialog(TWindow* parent, PagingSettings* settings,
                                             QMK::String* referenceName,
                                             const EventChannelMap* channels)
    : TWindow(parent, nullptr, nullptr),
      ModePagingDialog(parent, DialogId::kCrossCorrPaging, settings, kRefusals),
      referenceName_(referenceName),
      channels_(channels),
      referenceCombo_(new TComboBox(this, DialogId::kReferenceCombo, 0)) {}

void CrossCorrPagingDialog::SetupWindow() {
  ModePagingDialog::SetupWindow();
  FillReferenceCombo();
}

void CrossCorrPagingDialog::FillReferenceCombo() {
  FillEventChannelCombo(*referenceCombo_, channels_, referenceName_, names_);
}

void CrossCorrPagingDialog::CmOk() {
  ModePagingDialog::CmOk();
  // Without a string to write to, only the base's settings are returned.
  if (referenceName_) *referenceName_ = SelectedChannelName(*referenceCombo_, names_);
}

}  // namespace Neuvane
