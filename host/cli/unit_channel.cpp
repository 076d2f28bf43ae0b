/*
 * Puts one unit's spikes or frequency on a new channel by answering the module's calculation
 * dialog from a script, and writes that channel to a file. UnitChannelChoiceOf() turns the options
 * into a checked choice, MakeUnitChannel() runs the dialog, adds the channel and attaches the
 * calculation, and ExportUnitChannel() takes the index that it returns. The dialog's handler runs
 * inside Edit() and reports through local variables, which decide afterwards which error is told.
 */
#include "host/cli/unit_channel.h"

#include <algorithm>
#include <filesystem>

#include "host/cli/command_line.h"
#include "host/computed_channel_export.h"
#include "host/framework/zeb_registry.h"
#include "host/interrupt_watch.h"
#include "platform/com/codepage.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog.h"
#include "platform/win32/ui_script.h"
#include "sdk/channel_calculation.h"
#include "sdk/si_prefix.h"

namespace kymora_cli {
namespace {

// The channel calculation's dialog: its template and controls.
constexpr UINT kDialogTemplate = 121;
constexpr int kUnitList = 1014;
constexpr int kSpikesMode = 1008;
constexpr int kFrequencyMode = 1009;
constexpr int16_t kConnect = static_cast<int16_t>(0xFFFF);

// The cast to unsigned prints a failure code in its usual form: E_FAIL gives 0x80004005.
std::string HexCode(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Changes ASCII letters only, so the bytes of other UTF-8 characters stay as they are and the
// locale plays no part.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Takes the first object of the category that offers the interface; an empty pointer tells the
// caller that there is none.
ComPtr<ICalculationClass> ModuleCalculationClass() {
  for (const ComPtr<IZEBClassObject>& object : zeb::ClassObjectsOfCategory(kCalculationClassCategory))
    if (ComPtr<ICalculationClass> found = object.As<ICalculationClass>()) return found;
  return {};
}

std::u16string ItemText(HWND list, int index) {
  const auto length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  // The length leaves out the terminating zero, which the list writes too: a text of 6 gets a
  // buffer of 7 and is then cut back to 6.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// Joins the texts of the message boxes with spaces, so that the module's own words can explain a
// refusal.
std::string MessagesShown(const std::vector<platform::UiRecord>& records) {
  std::string text;
  for (const platform::UiRecord& record : records) {
    if (record.kind != platform::UiKind::kMessageBox) continue;
    text += (text.empty() ? "" : " ") + platform::Utf16ToUtf8(record.messageBox.text);
  }
  return text;
}

}  // namespace

void AddUnitChannelOptions(CLI::App& command, AnalysisOptions& options) {
  command
      .add_option("--unit-channel", options.unitChannel,
                  "After the units are made, put unit UNIT (its id, as the unit column of "
                  "spikes.csv writes it) on a new channel computed by the module's channel "
                  "calculation, through its dialog: its spikes (--mode spikes: 1 at the tick of "
                  "each of the unit's spikes, else 0, shown from -0.1 to 1.1 V) or its "
                  "instantaneous frequency (--mode frequency: 1 / the interval from the spike "
                  "before, held until the next, 0 before a record's second spike, shown from its "
                  "lowest to its highest value in Hz)")
      ->type_name("UNIT");
  command
      .add_option("--export", options.exportPath,
                  "Write the unit channel as FILE.csv (record,tick,time,value: a row per tick, "
                  "records counted from 1, ticks from 0 inside the record, time in seconds from "
                  "the start of the recording, the value to a hundredth of a raw step) or as "
                  "FILE.edf (EDF+ through EDFlib: digital values -32000 .. 32000 for the shown "
                  "range, the records kept apart as the stretches of a discontinuous file, which "
                  "kymora reads back as records)")
      ->type_name("FILE.csv|FILE.edf");
}

std::optional<UnitChannelChoice> UnitChannelChoiceOf(const AnalysisOptions& options) {
  // The options are kept as typed and an empty text means not given, so an export without a unit
  // is caught here.
  if (options.unitChannel.empty()) {
    if (!options.exportPath.empty())
      throw UsageError("--export: give --unit-channel, the unit whose channel is written");
    return std::nullopt;
  }
  UnitChannelChoice choice;
  choice.unit = ParseInt("--unit-channel", options.unitChannel, 0);
  choice.frequency = ModeOf(options, "spikes", "frequency", "spikes") == "frequency";
  choice.exportPath = options.exportPath;
  if (!choice.exportPath.empty()) {
    // Compared in lower case, so OUT.EDF is taken as an EDF file.
    const std::string extension =
        Lower(std::filesystem::path(choice.exportPath).extension().string());
    if (extension != ".csv" && extension != ".edf")
      throw UsageError("--export: \"" + choice.exportPath + "\" is neither FILE.csv nor FILE.edf");
    choice.edf = extension == ".edf";
  } else if (options.save.empty()) {
    // With neither an export nor a saved document the new channel would be lost when the run ends.
    throw UsageError("--unit-channel: nothing to write: give --export FILE.csv|FILE.edf or --save");
  }
  return choice;
}

// The dialog comes first and the channel is added only once it has given settings, so a refused
// dialog leaves the recording's channels as they were. No other channel may be added in between:
// the index was taken from the channel count beforehand, so 4 channels, 0 to 3, make the new one
// 4.
int MakeUnitChannel(AnalysisSession& session, const UnitChannelChoice& choice) {
  Kymora::RecordingDocument& document = session.Document();
  const ComPtr<ICalculationClass> calcClass = ModuleCalculationClass();
  if (!calcClass) throw std::runtime_error("the module registered no channel calculation");
  // The channel the calculation is edited for is the one made for it once the dialog is done.
  const int channel = document.TheRecording().ChannelCount();

  // Filled in by the handler while Edit() runs and read after it; the handler holds them by
  // reference.
  bool shown = false;
  bool listed = false;
  std::u16string unitName;
  std::string listing;
  platform::UiScript script;
  script.dialog = [&](const platform::DialogRequest& request) {
    if (request.templateId != kDialogTemplate) return;
    shown = true;
    const HWND dialog = request.dialog;
    const HWND list = GetDlgItem(dialog, kUnitList);
    // With the list disabled no unit is chosen and OK is pressed as things stand; what the module
    // then says goes into the error.
    if (IsWindowEnabled(list)) {
      const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        const auto id = static_cast<int32_t>(SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        const std::u16string text = ItemText(list, i);
        listing += (listing.empty() ? "" : ", ") + platform::Utf16ToUtf8(text) + " (" +
                   std::to_string(id) + ")";
        // The loop goes on after a match so that the listing names every unit; the first entry
        // with the id is the one chosen.
        if (id != choice.unit || listed) continue;
        listed = platform::ChooseListItem(list, i);
        unitName = text;
      }
      // A unit it does not list: the dialog is cancelled.
      if (!listed) return;
      SendDlgItemMessageW(dialog, choice.frequency ? kFrequencyMode : kSpikesMode, BM_CLICK, 0, 0);
    }
    SendDlgItemMessageW(dialog, IDOK, BM_CLICK, 0, 0);
  };

  ComPtr<IUnknown> settings;
  HRESULT hr = E_FAIL;
  // Drops earlier records, so that the messages read below belong to this dialog alone.
  platform::ClearUiRecords();
  {
    // The script answers dialogs only within this block.
    platform::ScopedUiScript scoped(std::move(script));
    // Module code: nothing it throws may reach the host's caller.
    try {
      hr = calcClass->Edit(calcClass.Get(), nullptr, nullptr, &document, nullptr, channel, nullptr,
                           settings.Out());
    } catch (...) {
      hr = E_UNEXPECTED;
    }
  }
  const std::vector<platform::UiRecord> records = platform::UiRecords();
  platform::ClearUiRecords();
  // Comes before the checks on the result, so that an interrupt during the dialog is not reported
  // as a refusal.
  CheckInterrupt();
  if (!shown) throw std::runtime_error("the channel calculation showed no dialog");
  // Only S_OK counts: S_FALSE is a success code too, but it is treated here as a refusal.
  if (hr != S_OK || !settings) {
    // Units were listed but the wanted one was not chosen, so the message names those the dialog
    // offers instead of giving an error code.
    if (!listing.empty() && !listed) {
      throw std::runtime_error("--unit-channel: the dialog lists no unit " +
                               std::to_string(choice.unit) + " (it lists " + listing + ")");
    }
    const std::string why = MessagesShown(records);
    throw std::runtime_error("the unit channel's dialog refused" +
                             (why.empty() ? " (error " + HexCode(hr) + ")" : ": " + why));
  }

  const std::string name =
      platform::Utf16ToUtf8(unitName) + (choice.frequency ? " frequency" : " spikes");
  // Appended at the end, which gives it the index that the dialog was opened for.
  document.EditRecording().AddChannel(Kymora::ChannelInfo{name, "", kSIPrefixNone});
  ComPtr<IUnknown> made;
  try {
    hr = calcClass->CreateInstance(ChannelRef{static_cast<uint32_t>(channel), kChannelKindDocument},
                                   static_cast<IChannelContainer*>(&document.Object().Container()),
                                   made.Out());
    ComPtr<IChannelCalc> calculation = made ? made.As<IChannelCalc>() : ComPtr<IChannelCalc>();
    // An object without the calculation interface is turned into a failure, so Setup() is never
    // called through an empty pointer.
    if (SUCCEEDED(hr) && !calculation) hr = E_NOINTERFACE;
    if (SUCCEEDED(hr)) hr = calculation->Setup(settings.Get(), kConnect);
  } catch (...) {
    // An exception from the module ends up as an error code and is reported like any other
    // failure.
    hr = E_UNEXPECTED;
  }
  if (FAILED(hr))
    throw std::runtime_error("the unit channel could not be set up (error " + HexCode(hr) + ")");
  return channel;
}

void ExportUnitChannel(AnalysisSession& session, int channel, const UnitChannelChoice& choice) {
  Kymora::RecordingDocument& document = session.Document();
  Kymora::ComputedChannel computed = Kymora::ComputedChannel::Of(document, channel);
  // Handed to both writers, which can ask it whether to carry on while they write.
  const auto keepGoing = [] { return !Kymora::InterruptRequested(); };
  try {
    if (choice.edf)
      Kymora::WriteComputedEdf(computed, choice.exportPath,
                               document.TheRecording().Channel(channel).name, keepGoing);
    else
      Kymora::WriteComputedCsv(computed, choice.exportPath, keepGoing);
  } catch (const Kymora::ExportError&) {
    // A write stopped by an interrupt may surface as an export error, so the interrupt is looked
    // at first; without one the original error goes on unchanged.
    CheckInterrupt();
    throw;
  }
}

}  // namespace kymora_cli
