// The analysis document's commands as the host meets them: what the document class registers
// with the host's command factory (tool bar, menu root, commands and separators), and each
// command chosen or updated through the host's command handler, which hands it to the active
// analysis document's event table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/spike_doc_ids.h"
#include "host/framework/host_application.h"
#include "host/framework/host_documents.h"
#include "host/texts/host_strings.h"
#include "platform/win32/controls.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"
#include "resources/settings_dialog_resources.h"
#include "tests/analysis/spike_doc_fixture.h"
#include "tests/foundation/child_process.h"

namespace {

namespace fs = std::filesystem;
using Neuvane::DetectionSettingsRecord;

// ConnectDocumentClass(): the host hooks up the registered classes' command handlers, once
// per process, as it does after loading a module.
void ConnectDocumentClass() {
  static const bool connected = [] {
    neuvane_test::RegisterModuleClasses();
    zeb::ConnectClassObjects();
    return true;
  }();
  (void)connected;
}

uint32_t IdOf(unsigned index) { return uint32_t{zeb::ClassNumberOf(SpikeDocGUID)} << 16 | index; }

class Commands : public neuvane_test::SpikeDocOverHost {
 protected:
  void SetUp() override {
    ConnectDocumentClass();
    SpikeDocOverHost::SetUp();
    platform::ClearUiRecords();
    platform::ClearMessageBoxRecords();
    zeb::ClearRoutedMessages();
  }

  // The temporary folder of the test, made empty.
  fs::path TempDir() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::temp_directory_path() /
        (std::string("neuvane-commands-") + info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
  }
};

// ---- registration ----

struct ExpectedCommand {
  const char* what;
  unsigned index;  // 0 for the tool bar, the menu root and separators
  unsigned resourceId;
  std::u16string menuPath;
  uint32_t flags;
  uint32_t iconId;
  std::u16string toolBarKey;
  std::u16string toolBarName;
  std::u16string menuText;
  std::u16string shortName;
  std::u16string description;
};

constexpr uint32_t kSeparator = 0xFFFFFFFF;  // a row made through the simple slot

const ExpectedCommand kExpected[] = {
    {"settings", 16, 2144, u"Neuvane|&Settings...", 10, 124, u"settings", u"NEUVANE",
     u"&Settings...", u"Spike Settings", u"Spike Settings"},
    {"separator", 0, 0, u"Neuvane|-", kSeparator, 0, u"", u"", u"", u"", u""},
    {"discriminator", 15, 2224, u"Neuvane|&Discriminator", 10, 118, u"window_NVEDescriminator",
     u"NEUVANE", u"&Discriminator", u"Discriminator", u"Discriminator View"},
    {"windows drop-down", 11, 2176, u"Neuvane|Windows", 520, 119, u"windows_graphsmenu", u"NEUVANE",
     u"", u"", u"Neuvane Views"},
    {"interval", 5, 2096, u"Neuvane|&Interspike Interval Histogram", 2, 0, u"", u"",
     u"&Interspike Interval Histogram", u"Interspike Interval Histogram",
     u"Interspike Interval Histogram View"},
    {"amplitude", 3, 2064, u"Neuvane|&Amplitude Histogram", 2, 0, u"", u"", u"&Amplitude Histogram",
     u"Amplitude Histogram", u"Amplitude Histogram View"},
    {"rate meter", 4, 2080, u"Neuvane|Ra&te Meter", 2, 0, u"", u"", u"Ra&te Meter", u"Rate Meter",
     u"Rate Meter View"},
    {"autocorrelation", 20, 2288, u"Neuvane|Autocorrelation &Histogram", 2, 0, u"", u"",
     u"Autocorrelation &Histogram", u"Autocorrelation Histogram",
     u"Autocorrelation Histogram View"},
    {"cross-correlation", 21, 2304, u"Neuvane|Cross-correlation Histogra&m", 2, 0, u"", u"",
     u"Cross-correlation Histogra&m", u"Cross-correlation Histogram",
     u"Cross-correlation Histogram View"},
    {"psth", 6, 2112, u"Neuvane|&Peristimulus Time Histogram", 2, 0, u"", u"",
     u"&Peristimulus Time Histogram", u"Peristimulus Time Histogram",
     u"Peristimulus Time Histogram View"},
    {"separator", 0, 0, u"Neuvane|-", kSeparator, 0, u"", u"", u"", u"", u""},
    {"export: the path without the dots", 7, 2128, u"Neuvane|Export to &NeuroExplorer", 2, 0, u"",
     u"", u"Export to &NeuroExplorer...", u"Export to NeuroExplorer",
     u"Export spikes as a NeuroExplorer NEX file"},
    {"spike markers", 17, 2240, u"Neuvane|Show Spi&ke Markers", 2, 0, u"", u"",
     u"Show Spi&ke Markers", u"Show Spike Markers", u"Show Spike Markers"},
    {"analyze while sampling", 19, 2272, u"Neuvane|Analy&ze while sampling", 2, 0, u"", u"",
     u"Analy&ze while sampling", u"Analyze while sampling", u"Analyze while sampling"},
    {"separator", 0, 0, u"Neuvane|-", kSeparator, 0, u"", u"", u"", u"", u""},
    {"reselect: the path without the mnemonic", 18, 2256, u"Neuvane|Reselect Analyzed Data", 2, 0,
     u"", u"", u"&Reselect Analyzed Data", u"Reselect the data used in the current analysis", u""},
    {"clear analysis", 12, 2208, u"Neuvane|&Clear Analysis", 2, 0, u"", u"", u"&Clear Analysis",
     u"Clear Analysis", u""},
    {"analyze", 13, 2192, u"Neuvane|A&nalyze", 10, 123, u"analyse", u"NEUVANE", u"A&nalyze",
     u"Analyze", u"Analyze"},
};

TEST_F(Commands, TheToolBarTheMenuRootAndEveryCommandAreRegisteredInTheMenusOrder) {
  const std::vector<zeb::CommandInfo> made = zeb::Commands();
  ASSERT_EQ(made.size(), 2 + std::size(kExpected));

  // The tool bar, through the factory's simple slot.
  const zeb::CommandInfo& toolBar = made[0];
  EXPECT_EQ(toolBar.slot, zeb::CommandSlot::kSimple);
  EXPECT_EQ(toolBar.commandId, 0u);
  EXPECT_EQ(toolBar.text, u"");
  EXPECT_EQ(toolBar.secondText, u"Neuvane");
  EXPECT_EQ(toolBar.key, u"NEUVANE");
  EXPECT_EQ(toolBar.flags, 56u);
  for (int position = 4; position <= 13; ++position) {
    if (position == 10) continue;  // the flags
    EXPECT_EQ(toolBar.values[position], position == 13 ? 10000u : 0u) << position;
  }

  const zeb::CommandInfo& root = made[1];
  EXPECT_EQ(root.slot, zeb::CommandSlot::kFull);
  EXPECT_EQ(root.commandId, 0u);
  EXPECT_EQ(root.resourceId, 2000u);
  EXPECT_EQ(root.menuPath, u"Neuvane^EXTENSION|");
  EXPECT_EQ(root.flags, 2u);
  EXPECT_EQ(root.menuText, u"Neuvane");
  EXPECT_EQ(root.shortName, u"Neuvane");

  for (size_t i = 0; i < std::size(kExpected); ++i) {
    const ExpectedCommand& e = kExpected[i];
    const zeb::CommandInfo& c = made[2 + i];
    SCOPED_TRACE(e.what);
    if (e.flags == kSeparator) {
      EXPECT_EQ(c.slot, zeb::CommandSlot::kSimple);
      EXPECT_EQ(c.commandId, 0u);
      EXPECT_EQ(c.text, e.menuPath);
      EXPECT_EQ(c.flags, 2u);
      continue;
    }
    EXPECT_EQ(c.slot, zeb::CommandSlot::kFull);
    EXPECT_EQ(c.commandId, IdOf(e.index));
    EXPECT_EQ(c.id, IdOf(e.index)) << "told its own id";
    EXPECT_EQ(c.boundId, IdOf(e.index));
    EXPECT_EQ(c.resourceId, e.resourceId);
    EXPECT_EQ(c.menuPath, e.menuPath);
    EXPECT_EQ(c.flags, e.flags);
    EXPECT_EQ(c.iconId, e.iconId);
    EXPECT_EQ(c.toolBarKey, e.toolBarKey);
    EXPECT_EQ(c.toolBarName, e.toolBarName);
    EXPECT_EQ(c.furtherText, u"");
    EXPECT_EQ(c.menuText, e.menuText);
    EXPECT_EQ(c.shortName, e.shortName);
    EXPECT_EQ(c.description, e.description);
  }

  // The class's handler keeps every object made, and no command for help (9).
  bool found = false;
  for (const zeb::ClassHandlerInfo& handler : zeb::ClassMessageHandlers()) {
    if (handler.classGuid != SpikeDocGUID) continue;
    found = true;
    EXPECT_TRUE(handler.hasCommandHandler);
    EXPECT_EQ(handler.commandCount, made.size());
    EXPECT_EQ(std::count(handler.commandIds.begin(), handler.commandIds.end(), IdOf(9)), 0);
  }
  EXPECT_TRUE(found);
}

// ---- analyze ----

TEST_F(Commands, AnalyzeChosenGoesThroughTheRouterAndAnalysesTheCurrentChannel) {
  const zeb::CommandState state = zeb::UpdateCommand(IdOf(13));
  EXPECT_EQ(state.result, S_OK);
  EXPECT_EQ(state.text, u"A&nalyze Channel");
  EXPECT_EQ(state.enabled, true);

  ASSERT_EQ(zeb::ExecuteCommand(IdOf(13)), S_OK);
  const std::vector<zeb::RoutedMessage> routed = zeb::RoutedMessages();
  ASSERT_EQ(routed.size(), 1u);
  EXPECT_EQ(routed[0].message.id, IdOf(1)) << "NV_Analyze";
  EXPECT_EQ(routed[0].handledBy, zeb::RouteStop::kOrigin);
  EXPECT_TRUE(doc->settings->channelSettings.at(0).analysed);
  EXPECT_GT(doc->spikeData->SpikeCount(), 0u);

  doc->sampling = true;
  EXPECT_EQ(zeb::UpdateCommand(IdOf(13)).enabled, false);
}

// ---- export ----

// AnswerSaveDialog(): a script that answers the save dialog with path (nullopt: cancels).
platform::UiScript AnswerSaveDialog(std::optional<std::u16string> path,
                                    platform::FileDialogRequest* asked = nullptr) {
  platform::UiScript script;
  script.fileDialog = [path, asked](platform::UiKind, const platform::FileDialogRequest& request)
      -> std::optional<platform::FileDialogAnswer> {
    if (asked) *asked = request;
    if (!path) return std::nullopt;
    return platform::FileDialogAnswer{*path, 0};
  };
  return script;
}

std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST_F(Commands, ExportAsksForTheFileAndWritesTheNexFileThere) {
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(13)), S_OK);
  const fs::path dir = TempDir();
  platform::FileDialogRequest asked;
  {
    platform::ScopedUiScript script(AnswerSaveDialog(Utf16((dir / "spikes").string()), &asked));
    EXPECT_EQ(zeb::ExecuteCommand(IdOf(7)), S_OK);
  }
  EXPECT_EQ(asked.title, u"Export to NeuroExplorer");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].name, u"Nex Files (*.nex)");
  EXPECT_EQ(asked.filters[0].pattern, u"*.nex");
  EXPECT_EQ(asked.defaultExt, u"nex");
  EXPECT_EQ(asked.initialDir, u"");
  EXPECT_EQ(asked.flags, 0x880004u);
  EXPECT_EQ(asked.owner, nullptr) << "no main window";

  std::ifstream file(dir / "spikes.nex", std::ios::binary);
  ASSERT_TRUE(file) << "the default extension added";
  char magic[4] = {};
  file.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "NEX1");
  EXPECT_TRUE(platform::MessageBoxRecords().empty());
  EXPECT_EQ(zeb::UpdateCommand(IdOf(7)).enabled, true);
  fs::remove_all(dir);
}

TEST_F(Commands, ACancelledExportWritesNothingAndAFailedOneSaysWhy) {
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(13)), S_OK);
  const fs::path dir = TempDir();
  {
    platform::ScopedUiScript script(AnswerSaveDialog(std::nullopt));
    EXPECT_EQ(zeb::ExecuteCommand(IdOf(7)), S_OK);
  }
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_TRUE(platform::MessageBoxRecords().empty());

  // A folder that does not exist: the writer's reason reaches the user, not the host.
  const fs::path missing = dir / "missing" / "spikes.nex";
  {
    platform::ScopedUiScript script(AnswerSaveDialog(Utf16(missing.string())));
    EXPECT_EQ(zeb::ExecuteCommand(IdOf(7)), S_OK);
  }
  EXPECT_FALSE(fs::exists(missing));
  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Neuvane");
  EXPECT_NE(boxes[0].text.find(u"spikes.nex"), std::u16string::npos) << "names the file";
  EXPECT_EQ(boxes[0].type, UINT{MB_OK | MB_ICONEXCLAMATION});
  fs::remove_all(dir);
}

// ---- settings ----

// The settings dialog reads numbers through the locale set-up, which installs a process-wide
// locale: these run in a child process of their own.
class SettingsCommand : public Commands {
 protected:
  static void Start() {
    kymora::RegisterHostStrings();
    platform::SetLocaleValuesForTesting(*platform::FindLocaleValues("en-US"));
    zeb::RegisterApplicationObject();
    RegisterSettingsDialogResources(GetModuleHandleW(nullptr));
  }

  // Choose(): the Settings command with the dialog worked by work, then OK.
  static void Choose(const std::function<void(HWND)>& work) {
    platform::UiScript script;
    script.dialog = [&](const platform::DialogRequest& request) {
      work(request.dialog);
      SendDlgItemMessageW(request.dialog, IDOK, BM_CLICK, 0, 0);
    };
    platform::ScopedUiScript scoped(script);
    EXPECT_EQ(zeb::ExecuteCommand(IdOf(16)), S_OK);
  }
};

TEST_F(SettingsCommand, OkWithANewThresholdStoresItAndAnalyses) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    EXPECT_EQ(zeb::UpdateCommand(IdOf(16)).enabled, true);
    Choose([](HWND dialog) {
      SetDlgItemTextW(dialog, SettingsDialogControl::kThreshold, u"150");  // mV
    });
    const std::vector<platform::UiRecord> shown = platform::UiRecords();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].dialog.templateId, 122u);
    EXPECT_EQ(shown[0].answer, IDOK);
    const DetectionSettingsRecord& record = doc->settings->channelSettings.at(0);
    EXPECT_DOUBLE_EQ(record.threshold, 0.15);
    EXPECT_TRUE(record.analysed);
    EXPECT_GT(doc->spikeData->SpikeCount(), 0u);

    doc->sampling = true;
    EXPECT_EQ(zeb::UpdateCommand(IdOf(16)).enabled, false);
  });
}

}  // namespace
