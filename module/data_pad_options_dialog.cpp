/*
 * Builds the options dialog with its unit list and runs it modally over the main window.
 */
#include "module/data_pad_options_dialog.h"

#include <memory>

#include "analysis/document_texts.h"
#include "resources/module_dialogs.h"

namespace Neuvane {

// TWindow is a virtual base, so this most derived constructor must initialise it itself.
DataPadOptionsDialog::DataPadOptionsDialog(TWindow* parent, SpikeDoc* document)
    : TWindow(parent, nullptr, ModuleObject()),
      TDialog(parent, DialogId::kDataPadOptions, ModuleObject()),
      document_(document),
      unitCombo_(new TComboBox(this, DialogId::kDataPadUnitCombo, 0)) {}

int RunDataPadOptionsDialog(SpikeDoc* document) {
  const auto dialog = std::make_unique<DataPadOptionsDialog>(MainWindow(), document);
  return dialog->Execute();
}

}  // namespace Neuvane
