/*
 * Operates the module the way a user would: it executes the module's menu commands and answers the
 * dialogs they open through a UI script. Since a command's return value says little, each step
 * judges its outcome by what was recorded meanwhile, such as dialogs, message boxes, routed
 * messages and check marks, and throws when the expected trace is missing. The constructor
 * attaches the module's documents and the destructor closes them. Settings are applied before an
 * analysis, and ReadSpikes then takes the spikes from the detector calculation the analysis left
 * in the document's engine.
 */
#include "host/cli/analysis_session.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "host/calc_expression.h"
#include "host/framework/zeb_registry.h"
#include "host/interrupt_watch.h"
#include "platform/com/codepage.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/ui_script.h"
#include "sdk/si_prefix.h"

namespace kymora_cli {
namespace {

// The settings dialog: its template and controls.
constexpr UINT kSettingsTemplate = 122;
constexpr int kThresholdEdit = 104;
constexpr int kPretriggerEdit = 109;
constexpr int kTotalEdit = 1005;
constexpr int kChannelList = 1014;
constexpr int kWholeChannel = 1008;
constexpr int kSelection = 1009;
constexpr int kMonophasic = 1010;
constexpr int kBiphasic = 1011;
constexpr int kPositive = 1035;
constexpr int kNegative = 1036;

// DetectorOf recognises the analysis's calculation by this function name in its expression.
constexpr char kDetectorFunction[] = "SpikeDet";
// Events are read this many ticks at a time: a multiple of the detector's checkpoint spacing,
// so that a long record never holds all its spikes at once.
constexpr int64_t kEventWindowTicks = 4'000'000;

// A class's number fills the upper 16 bits and leaves the lower 16 for a command or message index:
// class number 3 with index 5 gives 0x00030005. Widening before the shift keeps the upper bits.
uint32_t FamilyOf(const GUID& guid) { return uint32_t{zeb::ClassNumberOf(guid)} << 16; }

// PrefixExponent(): the power of ten of one of the host's prefix indexes.
int PrefixExponent(int index) {
  switch (index) {
    case kSIPrefixAtto: return -18;
    case kSIPrefixFemto: return -15;
    case kSIPrefixPico: return -12;
    case kSIPrefixNano: return -9;
    case kSIPrefixMicro: return -6;
    case kSIPrefixMilli: return -3;
    case kSIPrefixKilo: return 3;
    case kSIPrefixMega: return 6;
    case kSIPrefixGiga: return 9;
    // An index not listed counts as no prefix, a scale of 1.
    default: return 0;
  }
}

// FieldText(): a value as a person types it into a dialog field: twelve significant digits
// (the field keeps about nine), with the user's decimal separator.
std::u16string FieldText(double value) {
  // to_chars ignores the locale, so the result has a plain dot, which is then replaced: 2.5
  // becomes "2,5" for a user whose separator is a comma. Rounding to twelve digits also drops the
  // tiny errors left by unit conversions.
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
  std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
  char16_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 0) separator[0] = u'.';
  std::u16string typed;
  for (char c : text) typed += c == '.' ? separator[0] : static_cast<char16_t>(c);
  return typed;
}

// BM_CLICK makes the button notify its dialog as a mouse click would, so the dialog's own handlers
// run; setting the check state directly would skip them.
void Click(HWND dialog, int id) { SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0); }

// MessagesShown(): the texts of the message boxes among the records, joined.
std::string MessagesShown(const std::vector<platform::UiRecord>& records) {
  std::string text;
  for (const platform::UiRecord& record : records) {
    if (record.kind != platform::UiKind::kMessageBox) continue;
    if (!text.empty()) text += " ";
    text += platform::Utf16ToUtf8(record.messageBox.text);
  }
  return text;
}

// RunScripted(): work (a command chosen) under the script; what was shown meanwhile, as the
// UI script recorded it. Message boxes the script leaves are answered with their default
// button, as with no script.
std::vector<platform::UiRecord> RunScripted(platform::UiScript script,
                                            const std::function<void()>& work) {
  // Cleared first so that nothing shown earlier is taken for the work of this command. The inner
  // block ends the script before the records are read.
  platform::ClearUiRecords();
  {
    platform::ScopedUiScript scoped(std::move(script));
    work();
  }
  std::vector<platform::UiRecord> records = platform::UiRecords();
  platform::ClearUiRecords();
  return records;
}

}  // namespace

// Called after scripted commands and inside long loops, so that an interrupt surfaces as
// CancelledError before a half-done step is mistaken for a failure or a result.
void CheckInterrupt() {
  if (Kymora::InterruptRequested()) throw CancelledError();
}

uint32_t AnalysisSession::CommandId(uint16_t index) { return FamilyOf(kSpikeDocGuid) | index; }

AnalysisSession::AnalysisSession(ComPtr<Kymora::RecordingDocument> document)
    : document_(std::move(document)) {
  if (document_->ModuleDocuments().empty()) document_->AttachModuleDocuments();
  bool found = false;
  const uint32_t settings = CommandId(static_cast<uint16_t>(DocumentCommand::kSettings));
  for (const zeb::CommandInfo& command : zeb::Commands())
    found = found || (zeb::ClassNumberOf(kSpikeDocGuid) != 0 && command.id == settings);
  // A class number of 0 does not count as registered, because the id would then be the bare index
  // and could match by accident.
  if (document_->ModuleDocuments().empty() || !found) {
    // Closed by hand, since the destructor does not run for an object whose constructor throws.
    document_->CloseModuleDocuments();
    throw std::runtime_error("the module made no analysis document for the recording");
  }
}

AnalysisSession::~AnalysisSession() { document_->CloseModuleDocuments(); }

// Only E_INVALIDARG is turned into an error here. Other results pass, and the callers decide from
// the recorded dialogs, messages or command state whether the command worked.
void AnalysisSession::Execute(DocumentCommand command, const char* name) {
  const uint32_t id = CommandId(static_cast<uint16_t>(command));
  const HRESULT hr = zeb::ExecuteCommand(id);
  if (hr == E_INVALIDARG)
    throw std::runtime_error(std::string("the module has no ") + name + " command");
}

// Expects a choice that CheckAgainstRecording has passed, as the channel indexes the recording
// directly. The selection is set on the document before the dialog opens; inside the dialog only
// the button for selection or whole channel is clicked.
void AnalysisSession::ApplySettings(const DetectionChoice& choice) {
  if (choice.selection)
    document_->SetSelection(choice.selection->start, choice.selection->end);
  else
    document_->ClearSelection();
  const Kymora::Recording& recording = document_->TheRecording();
  // The threshold is given in the channel's values, but the field counts in the prefixed unit:
  // with a milli prefix 0.2 is divided by 0.001 and typed as 200.
  const double scale = std::pow(10.0, PrefixExponent(recording.Channel(choice.channel - 1).siPrefix));

  // Starts as true so that a dialog that never opened is reported as such, not as a missing
  // channel. The script writes to it by reference, which is sound because RunScripted finishes
  // within this function.
  bool listed = true;
  platform::UiScript script;
  script.dialog = [&](const platform::DialogRequest& request) {
    if (request.templateId != kSettingsTemplate) return;
    const HWND dialog = request.dialog;
    // Chosen first: choosing a channel shows its settings in the other fields.
    listed = platform::ChooseListItem(GetDlgItem(dialog, kChannelList), choice.channel - 1);
    if (!listed) return;
    Click(dialog, choice.selection ? kSelection : kWholeChannel);
    SetDlgItemTextW(dialog, kThresholdEdit, FieldText(choice.threshold / scale).c_str());
    Click(dialog, choice.negative ? kNegative : kPositive);
    // The window fields take milliseconds: 0.001 s is typed as 1 and 0.004 s as 4.
    SetDlgItemTextW(dialog, kPretriggerEdit, FieldText(choice.pretrigger * 1000.0).c_str());
    SetDlgItemTextW(dialog, kTotalEdit, FieldText(choice.total * 1000.0).c_str());
    Click(dialog, choice.biphasic ? kBiphasic : kMonophasic);
    Click(dialog, IDOK);
  };
  const std::vector<platform::UiRecord> shown =
      RunScripted(std::move(script), [&] { Execute(DocumentCommand::kSettings, "Settings"); });
  CheckInterrupt();
  const auto dialog = std::find_if(shown.begin(), shown.end(), [](const platform::UiRecord& r) {
    return r.kind == platform::UiKind::kDialog && r.dialog.templateId == kSettingsTemplate;
  });
  if (dialog == shown.end()) throw std::runtime_error("the Settings command showed no dialog");
  if (!listed)
    throw std::runtime_error("the settings dialog does not list channel " +
                             std::to_string(choice.channel));
  // Any answer but OK means the values were not accepted; message boxes shown meanwhile supply the
  // reason, if there were any.
  if (dialog->answer != IDOK) {
    const std::string why = MessagesShown(shown);
    throw std::runtime_error("the settings dialog refused the settings" +
                             (why.empty() ? std::string() : ": " + why));
  }
}

// Success needs two signs: the module's analyze message was routed and handled by somebody, and no
// message box appeared. Any box counts as a failure, and its text becomes the error.
void AnalysisSession::Analyze() {
  // Without this, a message from an earlier analysis would pass for this one's.
  zeb::ClearRoutedMessages();
  const std::vector<platform::UiRecord> shown =
      RunScripted({}, [&] { Execute(DocumentCommand::kAnalyze, "Analyze"); });
  CheckInterrupt();
  const uint32_t message = FamilyOf(kSpikeDocGuid) | kAnalyzeMessageIndex;
  bool handled = false;
  for (const zeb::RoutedMessage& routed : zeb::RoutedMessages())
    handled = handled || (routed.message.id == message && routed.handledBy != zeb::RouteStop::kNobody);
  if (!handled) throw std::runtime_error("Analyze sent no NV_Analyze message that was handled");
  if (const std::string why = MessagesShown(shown); !why.empty())
    throw std::runtime_error("the analysis failed: " + why);
}

// The script answers the save dialog with the path. An empty path or another kind of file dialog
// gets no answer from it. The records then show whether a name was asked for at all, and any
// message box is raised as the error.
void AnalysisSession::ExportNex(const std::string& path) {
  platform::UiScript script;
  script.fileDialog = [&](platform::UiKind kind, const platform::FileDialogRequest&)
      -> std::optional<platform::FileDialogAnswer> {
    if (kind != platform::UiKind::kSaveFileDialog || path.empty()) return std::nullopt;
    return platform::FileDialogAnswer{platform::Utf8ToUtf16(path), 0};
  };
  const std::vector<platform::UiRecord> shown = RunScripted(
      std::move(script), [&] { Execute(DocumentCommand::kExportNex, "Export to NeuroExplorer"); });
  const bool asked = std::any_of(shown.begin(), shown.end(), [](const platform::UiRecord& r) {
    return r.kind == platform::UiKind::kSaveFileDialog;
  });
  if (!asked) throw std::runtime_error("Export to NeuroExplorer asked for no file name");
  if (const std::string why = MessagesShown(shown); !why.empty())
    throw std::runtime_error(why);
}

void AnalysisSession::TurnOnAnalyzeWhileSampling() {
  const uint32_t id = CommandId(static_cast<uint16_t>(DocumentCommand::kAnalyzeWhileSampling));
  // Already on: executing the command is avoided, as it could switch the setting off. A command
  // that reports no check state counts as off, both here and in the test afterwards.
  if (zeb::UpdateCommand(id).check.value_or(0) != 0) return;
  Execute(DocumentCommand::kAnalyzeWhileSampling, "Analyze while sampling");
  if (zeb::UpdateCommand(id).check.value_or(0) == 0)
    throw std::runtime_error("Analyze while sampling did not turn on");
}

// Finds the first calculation that uses the detector function and whose expression names this
// channel first. Channels in expressions count from 0, so channel 3 is looked for as 2. Gives -1
// when there is none.
int AnalysisSession::DetectorOf(int channel) const {
  const Kymora::CalcEngine& engine = document_->Engine();
  for (int calc = 0; calc < engine.CalculationCount(); ++calc) {
    if (!engine.IsCalculation(calc) || !engine.HasExpression(calc) ||
        !engine.Function(calc).Takes(kDetectorFunction))
      continue;
    const std::vector<int> read = Kymora::ChannelsOfExpression(engine.ExpressionText(calc));
    if (!read.empty() && read.front() == channel - 1) return calc;
  }
  return -1;
}

// Not a plain query: it executes Reselect Analyzed Data, which may replace the document's
// selection, and reads the channel from there. Gives 0, which is no valid channel number, when the
// command is disabled or no channel is selected.
int AnalysisSession::AnalysedChannel() {
  const uint32_t id = CommandId(static_cast<uint16_t>(DocumentCommand::kReselect));
  if (!zeb::UpdateCommand(id).enabled.value_or(false)) return 0;
  Execute(DocumentCommand::kReselect, "Reselect Analyzed Data");
  const std::optional<int32_t> shown = document_->SelectionChannel();
  return shown ? *shown + 1 : 0;
}

// Hands over spikes record by record as they are read. A read error is thrown only at the end, so
// the callback may already have received spikes that the caller must then discard.
void AnalysisSession::ReadSpikes(int channel,
                                 const std::function<void(const Kymora::DetectedSpike&)>& found) {
  const int calc = DetectorOf(channel);
  if (calc < 0)
    throw std::runtime_error("the analysis left no detector calculation on channel " +
                             std::to_string(channel));
  Kymora::CalcEngine& engine = document_->Engine();
  const Kymora::Recording& recording = document_->TheRecording();
  for (int record = 0; record < recording.RecordCount(); ++record) {
    const int32_t ticks = recording.Ticks(record);
    // A record of 10,000,000 ticks is read from 0, 4,000,000 and 8,000,000, the last time with
    // INT32_MAX as the end. The test for 0 gives even an empty record one read. The 64-bit counter
    // keeps the addition from overflowing near the top of the tick range.
    for (int64_t from = 0; from == 0 || from < ticks; from += kEventWindowTicks) {
      CheckInterrupt();
      const auto to = static_cast<int32_t>(
          from + kEventWindowTicks < ticks ? from + kEventWindowTicks : INT32_MAX);
      for (const Kymora::CalcEvent& event :
           engine.ReadEvents(calc, record, static_cast<int32_t>(from), to))
        found({record, recording.TimeOf(record, event.tick + static_cast<double>(event.fraction)),
               event});
    }
  }
  // A file that failed under the detector ends its record early: no result is better.
  if (const std::string error = recording.ReadError(); !error.empty())
    throw std::runtime_error(error);
}

}  // namespace kymora_cli
