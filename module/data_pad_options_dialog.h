// DataPadOptionsDialog (template 113, "Dialog"): the options every data-pad function of the
// module shows: a sorted list of the units that settings older than version 3 carried. The
// document keeps none of them (those settings are read and dropped), so the list stays empty,
// and nothing the user chooses is kept: every function reads the document's selected unit.
#pragma once

#include "platform/owl/controls.h"
#include "platform/owl/dialog.h"

namespace Neuvane {

class SpikeDoc;

class DataPadOptionsDialog : public TDialog {
 public:
  // Over parent (the application's main window, or none), for the document found for the
  // host, which may be null.
  DataPadOptionsDialog(TWindow* parent, SpikeDoc* document);

  SpikeDoc* Document() const { return document_; }

 private:
  SpikeDoc* document_;
  TComboBox* unitCombo_;  // child of the dialog, deleted with it; nothing fills it
};

// RunDataPadOptionsDialog(): the dialog over the application's main window, run modally and
// let go; whatever it ended with.
int RunDataPadOptionsDialog(SpikeDoc* document);

}  // namespace Neuvane
