// The analysis document's commands: their registration with the host (tool bar, menu root,
// commands and separators, in the menu's order), and the handlers of the commands that are
// not the driver's own: the settings dialog, the NeuroExplorer export, the views and the
// Windows drop-down, the two switches, reselecting the analysed data and the help file.
#include <array>
#include <climits>
#include <exception>
#include <new>

#include "analysis/document_texts.h"
#include "analysis/settings_dialog.h"
#include "analysis/spike_doc.h"
#include "foundation/xqmk.h"
#include "framework/command_helpers.h"
#include "framework/framework_access.h"
#include "platform/owl/file_dialog.h"
#include "platform/owl/module.h"
#include "platform/win32/menu.h"
#include "platform/win32/message_box.h"
#include "resources/module_icons.h"
#include "resources/module_strings.h"
#include "sdk/zeb_document.h"
#include "sdk/zeb_document_site.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"

namespace Neuvane {
namespace {

// The tool bar every tool-bar command names, and what the host's factory is told of it.
constexpr char16_t kToolBarName[] = u"NEUVANE";
constexpr uint32_t kToolBarFlags = 56;
constexpr uint32_t kToolBarValue = 10000;
constexpr char16_t kMenuRootPath[] = u"Neuvane^EXTENSION|";
constexpr char16_t kSeparatorPath[] = u"Neuvane|-";

enum class RowKind {
  kToolBarCommand,  // tool-bar button and menu item
  kMenuCommand,
  kDropDown,  // tool-bar drop-down
  kSeparator,
};

struct CommandRow {
  RowKind kind;
  unsigned index;
  unsigned resourceId;
  const char16_t* menuPath;
  const char16_t* toolBarKey;
  unsigned iconId;
};

// In the menu's order. The paths give Export without its dots and Reselect without its
// mnemonic, as the host's menus have always shown them.
constexpr CommandRow kCommandRows[] = {
    {RowKind::kToolBarCommand, SpikeDocCommand::kSettings, StringId::kCommandSettings,
     u"Neuvane|&Settings...", u"settings", IconId::kSettings},
    {RowKind::kSeparator, 0, 0, kSeparatorPath, nullptr, 0},
    {RowKind::kToolBarCommand, SpikeDocCommand::kDiscriminatorView,
     StringId::kCommandDiscriminatorView, u"Neuvane|&Discriminator", u"window_NVEDescriminator",
     IconId::kDiscriminator},
    {RowKind::kDropDown, SpikeDocCommand::kViewsMenu, StringId::kCommandViewsMenu,
     u"Neuvane|Windows", u"windows_graphsmenu", IconId::kViewsMenu},
    {RowKind::kMenuCommand, SpikeDocCommand::kIntervalView, StringId::kCommandIntervalView,
     u"Neuvane|&Interspike Interval Histogram", nullptr, 0},
    {RowKind::kMenuCommand, SpikeDocCommand::kAmplitudeView, StringId::kCommandAmplitudeView,
     u"Neuvane|&Amplitude Histogram", nullptr, 0},
    {RowKind::kMenuCommand, SpikeDocCommand::kRateMeterView, StringId::kCommandRateMeterView,
     u"Neuvane|Ra&te Meter", nullptr, 0},
    {RowKind::kMenuCommand, SpikeDocCommand::kAutocorrelationView,
     StringId::kCommandAutocorrelationView, u"Neuvane|Autocorrelation &Histogram", nullptr, 0},
    {RowKind::kMenuCommand, SpikeDocCommand::kCrossCorrelationView,
     StringId::kCommandCrossCorrelationView, u"Neuvane|Cross-correlation Histogra&m", nullptr, 0},
    {RowKind::kMenuCommand, SpikeDocCommand::kPsthView, StringId::kCommandPsthView,
     u"Neuvane|&Peristimulus Time Histogram", nullptr, 0},
    {RowKind::kSeparator, 0, 0, kSeparatorPath, nullptr, 0},
    {RowKind::kMenuCommand, SpikeDocCommand::kExportNex, StringId::kCommandExportNex,
     u"Neuvane|Export to &NeuroExplorer", nullptr, 0},
    {RowKind::kMenuCommand, SpikeDocCommand::kSpikeMarkers, StringId::kCommandSpikeMarkers,
     u"Neuvane|Show Spi&ke Markers", nullptr, 0},
    {RowKind::kMenuCommand, SpikeDocCommand::kAnalyzeWhileSampling,
     StringId::kCommandAnalyzeWhileSampling, u"Neuvane|Analy&ze while sampling", nullptr, 0},
    {RowKind::kSeparator, 0, 0, kSeparatorPath, nullptr, 0},
    {RowKind::kMenuCommand, SpikeDocCommand::kReselect, StringId::kCommandReselect,
     u"Neuvane|Reselect Analyzed Data", nullptr, 0},
    {RowKind::kMenuCommand, SpikeDocCommand::kClearAnalysis, StringId::kCommandClearAnalysis,
     u"Neuvane|&Clear Analysis", nullptr, 0},
    {RowKind::kToolBarCommand, SpikeDocCommand::kAnalyze, StringId::kCommandAnalyze,
     u"Neuvane|A&nalyze", u"analyse", IconId::kAnalyze},
};

// The save dialog of the export: hidden read-only box, explorer style, sizable.
constexpr uint32_t kExportDialogFlags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
static_assert(kExportDialogFlags == 0x880004);

// MakeToolBar(): the tool bar itself, through the factory's simple slot: no text, the module
// name as second text, the tool bar's name as key.
void MakeToolBar(ComPtr<IZEBCommand>& out, const QMK::String& moduleName) {
  out.Reset();
  ICommandFactory* factory = CommandFactory();
  if (!factory) return;
  const QMK::String name(kToolBarName);
  try {
    factory->CreateCommand(0, nullptr, moduleName.Rep(), 0, 0, 0, name.Rep(), 0, 0, kToolBarFlags,
                           0, 0, kToolBarValue, out.Out());
  } catch (...) {
    out.Reset();
  }
}

void MakeRow(ComPtr<IZEBCommand>& out, const CommandRow& row, HINSTANCE module) {
  const uint32_t id = uint32_t{ClassNumber<SpikeDocGUID>()} << 16 | row.index;
  switch (row.kind) {
    case RowKind::kToolBarCommand:
    case RowKind::kDropDown:
      CreateCommandEx(
          out, id, module, row.resourceId, QMK::String(row.menuPath), {},
          row.kind == RowKind::kDropDown ? kCommandToolBarDropDown : kCommandToolBarButton,
          row.iconId, QMK::String(row.toolBarKey), QMK::String(kToolBarName), QMK::String());
      break;
    case RowKind::kMenuCommand:
      CreateMenuCommand(out, id, module, row.resourceId, QMK::String(row.menuPath));
      break;
    case RowKind::kSeparator:
      CreateCommand(out, QMK::String(row.menuPath));
      break;
  }
}

// Conversions of stored positions for a channel.
constexpr uint32_t kChannelPositionFlags = 0x40000000;
// The value range the host's display of a reselected channel spans.
constexpr double kReselectHigh = 32000.0;
constexpr double kReselectLow = -32000.0;

constexpr char16_t kHelpFile[] = u"NeuvaneHelp.chm";

// A view class's type id: its GUID's class number and index 1.
template <class View>
uint32_t ViewTypeId() {
  return MsgIdClass<View::kViewGuid, 1>::Id();
}

// ReasonOfCurrentException(): what the user is told of the exception being handled; called in a
// catch block.
QMK::String ReasonOfCurrentException() {
  try {
    throw;
  } catch (const XQMK& e) {
    return e.GetMessage();
  } catch (const std::bad_alloc&) {
    return XQMK(E_OUTOFMEMORY).GetMessage();
  } catch (...) {
    return XQMK(E_FAIL).GetMessage();
  }
}

}  // namespace

void SpikeDoc::RegisterCommands(ClassMessageHandlerRecord& record) {
  TModule* module = ModuleObject();
  if (!module) return;
  const HINSTANCE instance = module->GetHandle();
  // Each object goes to the class's handler, which keeps it; the module lets go of its own.
  ComPtr<IZEBCommand> command;
  auto add = [&record, &command] {
    if (command && record.handler) record.handler->AddCommand(command.Get());
    command.Reset();
  };
  MakeToolBar(command, DocumentText(StringId::kModuleName));
  add();
  CreateMenuRootCommand(command, instance, StringId::kMenuRoot, QMK::String(kMenuRootPath));
  add();
  for (const CommandRow& row : kCommandRows) {
    MakeRow(command, row, instance);
    add();
  }
}

void SpikeDoc::EnableCommand(ICommandUI* ui) {
  if (ui) ui->Enable(VARIANT_TRUE);
}

void SpikeDoc::RequestView(uint32_t viewTypeId) {
  SendValueMessage(MsgValueRecord::Id(FixedMessageId::kOpenViewRequest, 0, viewTypeId), 0);
}

void SpikeDoc::OpenDiscriminatorView() { RequestView(ViewTypeId<DiscriminatorViewEx>()); }
void SpikeDoc::OpenAmplitudeView() { RequestView(ViewTypeId<AmplitudeHistogramView>()); }
void SpikeDoc::OpenIntervalView() { RequestView(ViewTypeId<InterSpikeIntervalView>()); }
void SpikeDoc::OpenPsthView() { RequestView(ViewTypeId<PSTHView>()); }
void SpikeDoc::OpenAutocorrelationView() { RequestView(ViewTypeId<AutoCorrelationView>()); }
void SpikeDoc::OpenCrossCorrelationView() { RequestView(ViewTypeId<CrossCorrelationView>()); }

void SpikeDoc::OpenRateMeterView() {
  RequestView(ViewTypeId<RateMeterView>());
  // The rate meter shows the current channel's analysis as it is made.
  AnalyzeCurrentChannel();
}

HRESULT SpikeDoc::BuildWindowsMenu(void* menuHandle, uint64_t) {
  // In the drop-down's own order, which is not the menu's; the Discriminator has a button.
  static const std::array<QMK::String, 6> texts = {
      DocumentText(StringId::kCommandAmplitudeView),
      DocumentText(StringId::kCommandRateMeterView),
      DocumentText(StringId::kCommandIntervalView),
      DocumentText(StringId::kCommandAutocorrelationView),
      DocumentText(StringId::kCommandCrossCorrelationView),
      DocumentText(StringId::kCommandPsthView),
  };
  const HMENU menu = static_cast<HMENU>(menuHandle);
  for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position)
    DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
  for (size_t id = 0; id < texts.size(); ++id) AppendMenuW(menu, MF_STRING, id, texts[id].CStr());
  return S_OK;
}

HRESULT SpikeDoc::OnWindowsMenuItem(void*, uint32_t index) {
  switch (index) {
    case 0:
      OpenAmplitudeView();
      break;
    case 1:
      OpenRateMeterView();
      break;
    case 2:
      OpenIntervalView();
      break;
    case 3:
      OpenAutocorrelationView();
      break;
    case 4:
      OpenCrossCorrelationView();
      break;
    case 5:
      OpenPsthView();
      break;
    default:
      break;
  }
  return 0;
}

void SpikeDoc::ShowSettings() {
  SettingsDialogEx dialog(MainWindow(), DataDocument());
  dialog.settings = settings.get();
  dialog.channel = CurrentChannel();
  const DetectionSettingsRecord old = RecordOf(CurrentChannel());
  if (dialog.Execute() != IDOK) return;
  const DetectionSettingsRecord& edited = dialog.record;
  const bool changed =
      edited.channel != old.channel || edited.dataSourceIsSelection != old.dataSourceIsSelection ||
      !QMK::NearlyEqual(edited.threshold, old.threshold) ||
      !QMK::NearlyEqual(edited.pretriggerTime, old.pretriggerTime) ||
      !QMK::NearlyEqual(edited.totalTime, old.totalTime) ||
      !QMK::NearlyEqual(edited.fitTolerance, old.fitTolerance) || edited.polarity != old.polarity ||
      edited.measurementMode != old.measurementMode || !edited.analysed;
  if (!changed) return;
  settings->currentChannel = edited.channel;
  RecordOf(edited.channel) = edited;
  AnalyzeCurrentChannel();
}

void SpikeDoc::UpdateSettingsCommand(ICommandUI* ui) {
  if (ui) ui->Enable(sampling ? VARIANT_FALSE : VARIANT_TRUE);
}

void SpikeDoc::ExportNeuroExplorer() {
  // No failure may reach the host as the command's answer: the user is told instead.
  try {
    static const QMK::String title = DocumentText(StringId::kExportNexTitle);
    TOpenSaveDialog::TData data(kExportDialogFlags, u"Nex Files (*.nex)|*.nex", nullptr, u"nex");
    TFileSaveDialog dialog(MainWindow(), data, title.CStr());
    if (dialog.Execute() != IDOK) return;
    spikeData->ExportNex(QMK::String(data.FileName.c_str()));
  } catch (...) {
    try {
      const QMK::String reason = ReasonOfCurrentException();
      const QMK::String caption = DocumentText(StringId::kModuleName);
      ShowMessageBox(ApplicationWindow(), reason.CStr(), caption.CStr(),
                     MB_OK | MB_ICONEXCLAMATION);
    } catch (...) {
      // Not even the message could be made: the export failed and the file is as it was.
    }
  }
}

void SpikeDoc::ToggleSpikeMarkers() {
  settings->showSpikeMarkers = !settings->showSpikeMarkers;
  UpdateSpikeMarkerLinks();
  SetModified(true);
}

void SpikeDoc::UpdateSpikeMarkersCommand(ICommandUI* ui) {
  if (!ui) return;
  ui->Enable(VARIANT_TRUE);
  ui->SetCheck(settings->showSpikeMarkers ? 1 : 0, 3);
}

void SpikeDoc::ToggleAnalyzeWhileSampling() {
  settings->analyzeWhileSampling = !settings->analyzeWhileSampling;
  // The detector texts carry the open-ended limits exactly while this is on.
  RedetectAllChannels();
  SetModified(true);
}

void SpikeDoc::UpdateAnalyzeWhileSamplingCommand(ICommandUI* ui) {
  if (!ui) return;
  ui->Enable(sampling ? VARIANT_FALSE : VARIANT_TRUE);
  ui->SetCheck(settings->analyzeWhileSampling ? 1 : 0, 3);
}

void SpikeDoc::UpdateClearAnalysisCommand(ICommandUI* ui) {
  if (!ui) return;
  const DetectionSettingsRecord& record = RecordOf(CurrentChannel());
  ui->Enable(record.analysed && record.rangeStart != record.rangeEnd ? VARIANT_TRUE
                                                                     : VARIANT_FALSE);
}

void SpikeDoc::UpdateReselectCommand(ICommandUI* ui) {
  if (!ui) return;
  ui->Enable(VARIANT_TRUE);
  UpdateClearAnalysisCommand(ui);
}

void SpikeDoc::ReselectAnalyzedData() {
  const int32_t channel = CurrentChannel();
  const auto found = settings->channelSettings.find(channel);
  if (found == settings->channelSettings.end() || !found->second.analysed) return;
  // Positions the host does not convert stay invalid, and the host refuses them.
  TickPosition start{INT_MAX, INT_MAX};
  TickPosition end{INT_MAX, INT_MAX};
  if (IRecordingData* data = RecordingData()) {
    data->ConvertStoredPosition(kChannelPositionFlags, channel, found->second.rangeStart, &start);
    data->ConvertStoredPosition(kChannelPositionFlags, channel, found->second.rangeEnd, &end);
  }
  IUnknown* service = Service65();
  if (!service) return;
  // The slot hands out the display's pointer; held while it is used.
  const ComPtr<ISelectionDisplay> display(static_cast<ISelectionDisplay*>(service));
  display->ClearSelection();
  const SelectionTypeRecord range{kRangeSelectionType, {}};
  display->SelectRange(0, &range, start, end);
  display->SetSelectionChannel(channel, kReselectHigh, kReselectLow);
}

void SpikeDoc::ShowHelp() {
  // The document site is the IDocumentSite pointer, kept by the framework document.
  IUnknown* site = GetDocumentSite();
  if (!site) return;
  const QMK::String file(kHelpFile);
  static_cast<IDocumentSite*>(site)->OpenHelpFile(file.Rep());
}

}  // namespace Neuvane
