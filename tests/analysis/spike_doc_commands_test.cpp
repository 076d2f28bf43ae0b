// The analysis document's commands as the host meets them: what the document class registers
// with the host's command factory (tool bar, menu root, commands and separators), and each
// command chosen or updated through the host's command handler, which hands it to the active
// analysis document's event table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/spike_doc_ids.h"
#include "framework/event_table.h"
#include "host/host_views.h"
#include "host/framework/host_application.h"
#include "host/framework/host_documents.h"
#include "host/texts/host_strings.h"
#include "platform/win32/controls.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/menu.h"
#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"
#include "resources/settings_dialog_resources.h"
#include "sdk/notification_payload.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"
#include "tests/analysis/spike_doc_fixture.h"
#include "tests/foundation/child_process.h"

namespace {

namespace fs = std::filesystem;
using Neuvane::DetectionSettingsRecord;
using neuvane_test::FakeProgressClass;

// ConnectDocumentClass(): the host hooks up the registered classes' command handlers, once
// per process, as it does after loading a module.
void ConnectDocumentClass() {
  // A function-local static is initialised on the first call only, so each test's SetUp may call
  // this while the classes are registered and connected once in the process.
  static const bool connected = [] {
    neuvane_test::RegisterModuleClasses();
    zeb::ConnectClassObjects();
    return true;
  }();
  (void)connected;
}

// The class number fills the upper 16 bits and the index the lower 16: a class numbered 0x0012
// would give command 13 the id 0x0012000D. The number is looked up at run time, so the tests
// depend on the index and not on a fixed id.
uint32_t IdOf(unsigned index) { return uint32_t{zeb::ClassNumberOf(SpikeDocGUID)} << 16 | index; }

// Tests choose and update commands through the zeb functions, then look at the document, the fake
// host and the process-wide records of dialogs, message boxes and routed messages.
class Commands : public neuvane_test::SpikeDocOverHost {
 protected:
  // The classes are connected before the base fixture sets up its document. The records are
  // cleared last, so whatever the set-up itself recorded does not count in checks such as "exactly
  // one routed message".
  void SetUp() override {
    ConnectDocumentClass();
    SpikeDocOverHost::SetUp();
    platform::ClearUiRecords();
    platform::ClearMessageBoxRecords();
    zeb::ClearRoutedMessages();
  }

  // The temporary folder of the test, made empty.
  fs::path TempDir() {
    // The test's name and the process id both go into the folder's name, so neither two tests nor
    // two simultaneous runs share a folder.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::temp_directory_path() /
        (std::string("neuvane-commands-") + info->name() + "-" + std::to_string(::getpid()));
    // remove_all accepts a folder that does not exist, so the first use needs no check. The export
    // tests rely on the folder being empty: one of them takes emptiness as proof that nothing was
    // written.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
  }
};

// ---- registration ----

struct ExpectedCommand {
  // Only a label for the failure trace; it is not compared with anything registered.
  const char* what;
  unsigned index;  // 0 for the tool bar, the menu root and separators
  unsigned resourceId;
  // For a separator row this is compared with the command's text, since a command made through the
  // simple slot is checked by that field and not by its menu path.
  std::u16string menuPath;
  // Either the flags expected of a full command, or kSeparator, which selects the other set of
  // checks.
  uint32_t flags;
  uint32_t iconId;
  std::u16string toolBarKey;
  std::u16string toolBarName;
  std::u16string menuText;
  std::u16string shortName;
  std::u16string description;
};

// A marker for the table alone, not a value the factory receives: the flags expected of a
// separator are 2.
constexpr uint32_t kSeparator = 0xFFFFFFFF;  // a row made through the simple slot

// The order is part of the expectation: row i is compared with the object made at place i + 2,
// after the tool bar and the menu root. A new command therefore needs its row at the place where
// it is registered. The menu path and the menu text are separate columns because they can differ,
// as in the export and reselect rows.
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
  // The 18 rows and the two objects before them make 20. This has to be an ASSERT, because the
  // loop below indexes made without checking the bounds again.
  ASSERT_EQ(made.size(), 2 + std::size(kExpected));

  // The tool bar, through the factory's simple slot.
  const zeb::CommandInfo& toolBar = made[0];
  EXPECT_EQ(toolBar.slot, zeb::CommandSlot::kSimple);
  EXPECT_EQ(toolBar.commandId, 0u);
  EXPECT_EQ(toolBar.text, u"");
  EXPECT_EQ(toolBar.secondText, u"Neuvane");
  EXPECT_EQ(toolBar.key, u"NEUVANE");
  EXPECT_EQ(toolBar.flags, 56u);
  // Checks the remaining numeric arguments by position: each is zero except the one at position
  // 13. Position 10 has been compared already, as the flags.
  for (int position = 4; position <= 13; ++position) {
    if (position == 10) continue;  // the flags
    EXPECT_EQ(toolBar.values[position], position == 13 ? 10000u : 0u) << position;
  }

  // The root goes through the full slot like a real command but has the command id 0, so it cannot
  // be addressed through IdOf.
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
    // A separator has no id, icon or names to compare, so its few checks end with continue and the
    // full set below is skipped.
    if (e.flags == kSeparator) {
      EXPECT_EQ(c.slot, zeb::CommandSlot::kSimple);
      EXPECT_EQ(c.commandId, 0u);
      EXPECT_EQ(c.text, e.menuPath);
      EXPECT_EQ(c.flags, 2u);
      continue;
    }
    EXPECT_EQ(c.slot, zeb::CommandSlot::kFull);
    // One id has to show up in three fields of the record, commandId, id and boundId. For the
    // settings row each must be the document's class number in the upper half and 16 in the lower.
    EXPECT_EQ(c.commandId, IdOf(e.index));
    EXPECT_EQ(c.id, IdOf(e.index)) << "told its own id";
    EXPECT_EQ(c.boundId, IdOf(e.index));
    EXPECT_EQ(c.resourceId, e.resourceId);
    EXPECT_EQ(c.menuPath, e.menuPath);
    EXPECT_EQ(c.flags, e.flags);
    EXPECT_EQ(c.iconId, e.iconId);
    EXPECT_EQ(c.toolBarKey, e.toolBarKey);
    EXPECT_EQ(c.toolBarName, e.toolBarName);
    // Empty for every full command in the table, which is why the table has no column for it.
    EXPECT_EQ(c.furtherText, u"");
    EXPECT_EQ(c.menuText, e.menuText);
    EXPECT_EQ(c.shortName, e.shortName);
    EXPECT_EQ(c.description, e.description);
  }

  // The class's handler keeps every object made, and no command for help (9).
  bool found = false;
  // The list covers the handlers of other classes too, so the document's is picked by GUID.
  // Without found, a missing handler would let the loop pass with nothing checked.
  for (const zeb::ClassHandlerInfo& handler : zeb::ClassMessageHandlers()) {
    if (handler.classGuid != SpikeDocGUID) continue;
    found = true;
    EXPECT_TRUE(handler.hasCommandHandler);
    // The count includes the objects without an id, that is the tool bar, the root and the
    // separators, so it equals all 20 made.
    EXPECT_EQ(handler.commandCount, made.size());
    EXPECT_EQ(std::count(handler.commandIds.begin(), handler.commandIds.end(), IdOf(9)), 0);
  }
  EXPECT_TRUE(found);
}

// ---- analyze ----

TEST_F(Commands, AnalyzeChosenGoesThroughTheRouterAndAnalysesTheCurrentChannel) {
  // The update handler supplies a text of its own: the command was registered as "A&nalyze" and is
  // shown as "A&nalyze Channel" for the current source.
  const zeb::CommandState state = zeb::UpdateCommand(IdOf(13));
  EXPECT_EQ(state.result, S_OK);
  EXPECT_EQ(state.text, u"A&nalyze Channel");
  EXPECT_EQ(state.enabled, true);

  // Choosing the command does not end in a direct call: command 13 leads to a message with index 1
  // of the same class, which is routed and taken at its origin. Exactly one message may be routed,
  // so a second analysis request would fail here.
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(13)), S_OK);
  const std::vector<zeb::RoutedMessage> routed = zeb::RoutedMessages();
  ASSERT_EQ(routed.size(), 1u);
  EXPECT_EQ(routed[0].message.id, IdOf(1)) << "NV_Analyze";
  EXPECT_EQ(routed[0].handledBy, zeb::RouteStop::kOrigin);
  // at() throws when channel 0 has no settings record, so this line also requires that the
  // analysis left one.
  EXPECT_TRUE(doc->settings->channelSettings.at(0).analysed);
  EXPECT_GT(doc->spikeData->SpikeCount(), 0u);

  // The flag is set directly on the document, without starting a recording. The update handler
  // reads it at each call, so no further step is needed for the new state.
  doc->sampling = true;
  EXPECT_EQ(zeb::UpdateCommand(IdOf(13)).enabled, false);
}

// ---- export ----

// AnswerSaveDialog(): a script that answers the save dialog with path (nullopt: cancels).
platform::UiScript AnswerSaveDialog(std::optional<std::u16string> path,
                                    platform::FileDialogRequest* asked = nullptr) {
  // The path is captured by value and so may go out of scope, but asked is kept as a plain
  // pointer: the request it points to must live as long as the script is in use.
  platform::UiScript script;
  script.fileDialog = [path, asked](platform::UiKind, const platform::FileDialogRequest& request)
      -> std::optional<platform::FileDialogAnswer> {
    // The request is copied before the answer is chosen, so it is available for a cancelled dialog
    // as well.
    if (asked) *asked = request;
    if (!path) return std::nullopt;
    return platform::FileDialogAnswer{*path, 0};
  };
  return script;
}

// Each char becomes one char16_t without decoding, which is correct for ASCII paths such as the
// names these tests build.
std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST_F(Commands, ExportAsksForTheFileAndWritesTheNexFileThere) {
  // Analysing first gives the export spikes to write.
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(13)), S_OK);
  const fs::path dir = TempDir();
  platform::FileDialogRequest asked;
  {
    // The script is in force only inside this block. The answered path has no extension, so
    // finding spikes.nex afterwards shows that one was added on the way to the writer.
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
  // The four bytes have no terminator, so the string compared below is built with an explicit
  // length.
  char magic[4] = {};
  file.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "NEX1");
  // A successful export is silent; a message box appears only for a failure, as the next test
  // shows.
  EXPECT_TRUE(platform::MessageBoxRecords().empty());
  EXPECT_EQ(zeb::UpdateCommand(IdOf(7)).enabled, true);
  fs::remove_all(dir);
}

TEST_F(Commands, ACancelledExportWritesNothingAndAFailedOneSaysWhy) {
  // With spikes present, an empty folder after the cancel is due to the cancel and not to a lack
  // of data.
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(13)), S_OK);
  const fs::path dir = TempDir();
  {
    platform::ScopedUiScript script(AnswerSaveDialog(std::nullopt));
    // Cancelling counts as success for the host: the command was carried out, the user just chose
    // no file.
    EXPECT_EQ(zeb::ExecuteCommand(IdOf(7)), S_OK);
  }
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_TRUE(platform::MessageBoxRecords().empty());

  // A folder that does not exist: the writer's reason reaches the user, not the host.
  const fs::path missing = dir / "missing" / "spikes.nex";
  {
    platform::ScopedUiScript script(AnswerSaveDialog(Utf16(missing.string())));
    // The result is S_OK here too. The failure is told by a message box, and a failing result
    // would report it a second time through the host.
    EXPECT_EQ(zeb::ExecuteCommand(IdOf(7)), S_OK);
  }
  EXPECT_FALSE(fs::exists(missing));
  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Neuvane");
  // Only the file's name is searched for, so the wording around it can change without breaking the
  // test.
  EXPECT_NE(boxes[0].text.find(u"spikes.nex"), std::u16string::npos) << "names the file";
  EXPECT_EQ(boxes[0].type, UINT{MB_OK | MB_ICONEXCLAMATION});
  fs::remove_all(dir);
}

// ---- every command reaches its handler ----

// The view type id of a view class: its GUID's class number and index 1.
uint32_t ViewTypeId(const GUID& view) { return uint32_t{zeb::ClassNumberOf(view)} << 16 | 1; }

// The open-view requests routed since the last clear: the view type id each asked for.
std::vector<uint32_t> ViewRequests() {
  // Collected in the order of routing and without removing duplicates, so a view requested twice
  // makes the comparison with a one-element list fail.
  std::vector<uint32_t> views;
  for (const zeb::RoutedMessage& routed : zeb::RoutedMessages()) {
    // Other messages may be routed by the same command, for instance by the rate meter's, which
    // also analyses; they are not view requests and are passed over.
    if (routed.message.id != FixedMessageId::kOpenViewRequest) continue;
    EXPECT_EQ(routed.message.value.valueType, static_cast<uint32_t>(MsgValueType::kId));
    uint32_t value = 0;
    // The message's value is raw storage, so the id is copied out of it instead of being read
    // through a cast pointer, which could break alignment or aliasing rules.
    std::memcpy(&value, routed.message.value.value, sizeof value);
    views.push_back(value);
  }
  return views;
}

// The views as their commands name them, with whether opening one analyses.
struct ViewCommand {
  const char* what;
  unsigned index;
  GUID view;
  // The analysed state expected of channel 0 after the command, given that it was false before.
  bool analyses;
};
const ViewCommand kViewCommands[] = {
    {"discriminator", 15, Neuvane::DiscriminatorViewEx::kViewGuid, false},
    {"amplitude", 3, Neuvane::AmplitudeHistogramView::kViewGuid, false},
    {"interval", 5, Neuvane::InterSpikeIntervalView::kViewGuid, false},
    {"rate meter: also analyses", 4, Neuvane::RateMeterView::kViewGuid, true},
    {"psth", 6, Neuvane::PSTHView::kViewGuid, false},
    {"autocorrelation", 20, Neuvane::AutoCorrelationView::kViewGuid, false},
    {"cross-correlation", 21, Neuvane::CrossCorrelationView::kViewGuid, false},
};

TEST_F(Commands, EachViewCommandAsksTheHostForItsViewAndOnlyTheRateMeterAnalyses) {
  for (const ViewCommand& c : kViewCommands) {
    SCOPED_TRACE(c.what);
    // Puts channel 0 back to an empty range and not analysed. Without it the flag set by the rate
    // meter row would still be there for the psth row, which expects false.
    doc->settings->SetAnalyzedRange(0, {0, 0}, {0, 0}, false);
    zeb::ClearRoutedMessages();
    EXPECT_EQ(zeb::ExecuteCommand(IdOf(c.index)), S_OK);
    EXPECT_EQ(ViewRequests(), std::vector<uint32_t>{ViewTypeId(c.view)});
    EXPECT_EQ(doc->settings->channelSettings.at(0).analysed, c.analyses);
  }
}

TEST_F(Commands, TheWindowsDropDownListsSixViewsInItsOwnOrderAndOpensTheOneChosen) {
  // The drop-down has update, submenu-build and submenu-item entries in the event table but none
  // for execute, so choosing the button itself is answered with S_FALSE.
  EXPECT_EQ(zeb::ExecuteCommand(IdOf(11)), S_FALSE) << "a drop-down has no execute entry";
  const HMENU menu = CreatePopupMenu();
  // The two leftover items show that building empties the menu first: were they kept, the count
  // below would be 8 and not 6.
  AppendMenuW(menu, MF_STRING, 77, u"left over");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // The second argument picks the action: 6 fills the menu that is passed, and 7, used further
  // down, opens the view of the item number given last.
  ASSERT_EQ(zeb::HandleCommand(IdOf(11), 6, menu, 0), S_OK);
  const std::u16string texts[] = {
      u"&Amplitude Histogram",           u"Ra&te Meter",
      u"&Interspike Interval Histogram", u"Autocorrelation &Histogram",
      u"Cross-correlation Histogra&m",   u"&Peristimulus Time Histogram"};
  ASSERT_EQ(GetMenuItemCount(menu), 6);
  for (int i = 0; i < 6; ++i) {
    char16_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    EXPECT_EQ(text, texts[i]) << i;
    // An item's id equals its position, 0 to 5. The same number comes back when the item is
    // chosen, so the texts and the views opened have to stay in one order.
    EXPECT_EQ(GetMenuItemID(menu, i), static_cast<UINT>(i));
  }
  // Built again, it holds the same six.
  ASSERT_EQ(zeb::HandleCommand(IdOf(11), 6, menu, 0), S_OK);
  EXPECT_EQ(GetMenuItemCount(menu), 6);
  DestroyMenu(menu);

  // Lines up with texts above: item 1 is the rate meter in both. This order is not that of the
  // main menu, where the interval histogram comes before the amplitude histogram.
  const GUID order[] = {
      Neuvane::AmplitudeHistogramView::kViewGuid, Neuvane::RateMeterView::kViewGuid,
      Neuvane::InterSpikeIntervalView::kViewGuid, Neuvane::AutoCorrelationView::kViewGuid,
      Neuvane::CrossCorrelationView::kViewGuid,   Neuvane::PSTHView::kViewGuid};
  // Runs one past the last item on purpose: number 6 matches no view, is still answered with S_OK,
  // and must request nothing.
  for (uint32_t item = 0; item < 7; ++item) {
    SCOPED_TRACE(item);
    doc->settings->SetAnalyzedRange(0, {0, 0}, {0, 0}, false);
    zeb::ClearRoutedMessages();
    // No menu is passed, since the item number alone decides which view is opened.
    EXPECT_EQ(zeb::HandleCommand(IdOf(11), 7, nullptr, item), S_OK);
    const std::vector<uint32_t> expected =
        item < 6 ? std::vector<uint32_t>{ViewTypeId(order[item])} : std::vector<uint32_t>{};
    EXPECT_EQ(ViewRequests(), expected);
    EXPECT_EQ(doc->settings->channelSettings.at(0).analysed, item == 1) << "the rate meter";
  }
  EXPECT_EQ(zeb::UpdateCommand(IdOf(11)).enabled, true);
}

TEST_F(Commands, TheSwitchesToggleMarkTheDocumentModifiedAndRebuildTheDetector) {
  // The analysis creates what the switches act on: a display link that shows the markers, and the
  // detector expression in the host's engine.
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(13)), S_OK);
  Kymora::CalcEngine& engine = host->Engine();
  ASSERT_EQ(host->Object().Data().DisplayLinks(0).size(), 1u);
  // The expression while its range is bounded, kept to compare with the text after analysing while
  // sampling has been switched on and off again.
  const std::string closed = engine.ExpressionText(0);
  // Cleared after the analysis and again before the second switch, so a true value can come only
  // from the command just chosen.
  doc->modified = false;

  ASSERT_EQ(zeb::ExecuteCommand(IdOf(17)), S_OK);
  EXPECT_FALSE(doc->settings->showSpikeMarkers);
  // Hiding the markers removes the channel's link instead of only changing a setting, and choosing
  // the command again brings back exactly one.
  EXPECT_TRUE(host->Object().Data().DisplayLinks(0).empty());
  EXPECT_TRUE(doc->modified);
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(17)), S_OK);
  EXPECT_EQ(host->Object().Data().DisplayLinks(0).size(), 1u);

  doc->modified = false;
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(19)), S_OK);
  EXPECT_TRUE(doc->settings->analyzeWhileSampling);
  EXPECT_TRUE(doc->modified);
  // An open end is written as four -1 arguments at the close of the expression, in place of the
  // bounds of a fixed range.
  EXPECT_NE(engine.ExpressionText(0).find("-1, -1, -1, -1)"), std::string::npos)
      << "open-ended now: " << engine.ExpressionText(0);
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(19)), S_OK);
  // Equality of the whole text shows that switching twice restores the bounds and leaves the
  // detector's other arguments as they were.
  EXPECT_EQ(engine.ExpressionText(0), closed);
}

TEST_F(Commands, ReselectMakesTheAnalysedRangeTheSelectionOnTheCurrentChannel) {
  ComPtr<IUnknown> service8;
  ASSERT_EQ(host->GetService8(service8.Out()), S_OK);
  const ComPtr<ISelectionChannels> selection = service8.As<ISelectionChannels>();
  TickPosition start{}, end{};

  // Never analysed: nothing happens.
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(18)), S_OK);
  // S_FALSE says that the channel has no selection; start and end carry no meaning then.
  EXPECT_EQ(selection->GetSelection(0, &start, &end), S_FALSE);
  EXPECT_FALSE(host->SelectionChannel());

  const TickPosition from{100, 0}, to{500, 1};
  host->SetSelection(from, to);
  // Makes the analysis take its range from the host's selection, so the range recorded is the
  // known from and to.
  doc->settings->RecordFor(0).dataSourceIsSelection = true;
  ASSERT_EQ(zeb::ExecuteCommand(IdOf(13)), S_OK);
  ASSERT_EQ(doc->settings->channelSettings.at(0).rangeStart, from);
  // With the selection gone, the one found afterwards can only have been rebuilt from the range
  // kept in the channel's settings.
  host->ClearSelection();

  ASSERT_EQ(zeb::ExecuteCommand(IdOf(18)), S_OK);
  EXPECT_EQ(selection->GetSelection(0, &start, &end), S_OK);
  EXPECT_EQ(start, from);
  EXPECT_EQ(end, to);
  // SelectionChannel() may be empty, as before the first analysis. Comparing with 0 demands that
  // it is set and names channel 0, which a plain truth test would not show.
  EXPECT_EQ(host->SelectionChannel(), 0);
}

TEST_F(Commands, HelpHasNoCommandButItsIdOpensTheHelpFile) {
  // The host looks for a registered command first and finds none with index 9, so the document is
  // not asked.
  EXPECT_EQ(zeb::ExecuteCommand(IdOf(9)), E_INVALIDARG) << "no command of that id";
  zeb::ClearDocumentRequests();
  ComPtr<IZEBCommandHandler> commands;
  // Asking the document for its own command handler goes round that lookup. Its event table has
  // entries for index 9, so the same id now succeeds.
  ASSERT_EQ(document->QueryInterface(IZEBCommandHandler::kIid, commands.OutVoid()), S_OK);
  EXPECT_EQ(commands->ExecuteCommand(IdOf(9)), S_OK);
  EXPECT_EQ(zeb::HelpRequests(), std::vector<std::u16string>{u"NeuvaneHelp.chm"});
  const zeb::CommandState state = zeb::UpdateCommandState(commands.Get(), IdOf(9));
  EXPECT_EQ(state.result, S_OK);
  EXPECT_EQ(state.enabled, true);
}

// ---- command states ----

// The state each update handler gives in a situation of the document.
struct Situation {
  const char* what;
  bool analysed;
  // Gives the range equal start and end. The channel then counts as analysed although there is
  // nothing to clear or reselect.
  bool emptyRange;
  bool sampling;
  bool markers;
  bool whileSampling;
};

TEST_F(Commands, EveryUpdateHandlerTellsItsCommandsState) {
  const Situation situations[] = {
      {"never analysed", false, false, false, true, false},
      {"analysed", true, false, false, true, false},
      {"analysed, an empty range", true, true, false, false, true},
      {"sampling", true, false, true, false, true},
  };
  // The seven view commands, the export and the windows drop-down: neither sampling nor a missing
  // analysis disables them.
  const unsigned alwaysEnabled[] = {3, 4, 5, 6, 7, 11, 15, 20, 21};
  for (const Situation& s : situations) {
    SCOPED_TRACE(s.what);
    doc->sampling = false;
    // Sets range and analysed flag together: an empty range runs from {0, 0} to {0, 0}, any other
    // up to {100, 1}.
    doc->settings->SetAnalyzedRange(
        0, {0, 0}, s.emptyRange ? TickPosition{0, 0} : TickPosition{100, 1}, s.analysed);
    doc->settings->showSpikeMarkers = s.markers;
    doc->settings->analyzeWhileSampling = s.whileSampling;
    doc->sampling = s.sampling;

    for (unsigned index : alwaysEnabled) {
      const zeb::CommandState state = zeb::UpdateCommand(IdOf(index));
      EXPECT_EQ(state.result, S_OK) << index;
      EXPECT_EQ(state.enabled, true) << index;
      // These handlers set only the enabled state, leaving text and check mark without a value.
      EXPECT_FALSE(state.text || state.check) << index;
    }
    EXPECT_EQ(zeb::UpdateCommand(IdOf(16)).enabled, !s.sampling) << "settings";

    const zeb::CommandState markers = zeb::UpdateCommand(IdOf(17));
    EXPECT_EQ(markers.enabled, true) << "spike markers, also while sampling";
    EXPECT_EQ(markers.check, s.markers ? 1 : 0);
    EXPECT_EQ(markers.checkMask, 3);

    const zeb::CommandState whileSampling = zeb::UpdateCommand(IdOf(19));
    // Unlike the marker switch, this one is locked during sampling, but its check mark goes on
    // showing the setting.
    EXPECT_EQ(whileSampling.enabled, !s.sampling);
    EXPECT_EQ(whileSampling.check, s.whileSampling ? 1 : 0);
    EXPECT_EQ(whileSampling.checkMask, 3);

    // Both conditions count. For "analysed, an empty range" it is true && !true, so false; for
    // "sampling" it is true, so clearing and reselecting stay available while data is being
    // recorded.
    const bool rangeToShow = s.analysed && !s.emptyRange;
    EXPECT_EQ(zeb::UpdateCommand(IdOf(12)).enabled, rangeToShow) << "clear analysis";
    EXPECT_EQ(zeb::UpdateCommand(IdOf(18)).enabled, rangeToShow) << "reselect";
    EXPECT_EQ(zeb::UpdateCommand(IdOf(13)).enabled, !s.sampling) << "analyze";
  }
}

// ---- the event table ----

// Collects the entries a table walk hands out.
class CollectEntries final : public TableEntryAction {
 public:
  // Keeps addresses and not copies, because the test below changes the entries in the table itself
  // and reads them again after the search.
  void Apply(const EventTableEntry& entry) override { entries.push_back(&entry); }
  std::vector<const EventTableEntry*> entries;
};

TEST_F(Commands, TheEventTableHoldsItsFiftyTwoEntriesAndResolvesThemAtTheFirstSearch) {
  using T = EventEntryType;
  // Index 0 leaves just the class number in the upper half, so the rows below can add their index
  // with a plain OR.
  const uint32_t doc16 = IdOf(0);
  const uint32_t notice = uint32_t{zeb::ClassNumberOf(Neuvane::kHostCalcMessageClass)} << 16;
  const uint32_t manager = uint32_t{zeb::ClassNumberOf(kAnalysisManagerMessageClass)} << 16;
  // In the order of the table, not sorted: entry i of this list is compared with entry i + 1 of
  // the walk, whose first one is the header. An entry moved in the table has to be moved here too.
  const std::pair<T, uint32_t> expected[] = {
      {T::kMessage, doc16 | 0},         {T::kMessage, doc16 | 1},
      {T::kCommandExecute, doc16 | 20}, {T::kCommandUpdate, doc16 | 20},
      {T::kCommandExecute, doc16 | 21}, {T::kCommandUpdate, doc16 | 21},
      {T::kCommandExecute, doc16 | 5},  {T::kCommandUpdate, doc16 | 5},
      {T::kCommandExecute, doc16 | 3},  {T::kCommandUpdate, doc16 | 3},
      {T::kCommandExecute, doc16 | 4},  {T::kCommandUpdate, doc16 | 4},
      {T::kCommandExecute, doc16 | 6},  {T::kCommandUpdate, doc16 | 6},
      {T::kCommandExecute, doc16 | 7},  {T::kCommandUpdate, doc16 | 7},
      {T::kCommandExecute, doc16 | 9},  {T::kCommandUpdate, doc16 | 9},
      {T::kCommandExecute, doc16 | 12}, {T::kCommandUpdate, doc16 | 12},
      {T::kCommandExecute, doc16 | 13}, {T::kCommandUpdate, doc16 | 13},
      {T::kCommandExecute, doc16 | 18}, {T::kCommandUpdate, doc16 | 18},
      {T::kObserver, notice | 44},      {T::kCommandExecute, doc16 | 15},
      {T::kCommandUpdate, doc16 | 15},  {T::kCommandExecute, doc16 | 16},
      {T::kCommandUpdate, doc16 | 16},  {T::kCommandExecute, doc16 | 17},
      {T::kCommandUpdate, doc16 | 17},  {T::kCommandExecute, doc16 | 19},
      {T::kCommandUpdate, doc16 | 19},  {T::kCommandUpdate, doc16 | 11},
      {T::kSubmenuBuild, doc16 | 11},   {T::kSubmenuItem, doc16 | 11},
      {T::kObserver, 0x80000000u},      {T::kObserver, notice | 4},
      {T::kObserver, notice | 13},      {T::kObserver, notice | 14},
      {T::kObserver, notice | 15},      {T::kObserver, notice | 16},
      {T::kObserver, notice | 17},      {T::kObserver, notice | 18},
      {T::kObserver, notice | 19},      {T::kObserver, notice | 20},
      {T::kObserver, notice | 21},      {T::kObserver, notice | 22},
      {T::kObserver, notice | 6},       {T::kObserver, manager | 7},
      {T::kObserver, manager | 5},      {T::kObserver, manager | 6},
  };
  CollectEntries walk;
  doc->ForEachTableEntry(walk);
  // The walk hands out the header and the entries, not the end.
  ASSERT_EQ(walk.entries.size(), 1 + std::size(expected));
  const EventTableEntry& header = *walk.entries[0];
  ASSERT_EQ(header.type, T::kHeader);
  // The entries lie next to each other in one array, so the element after the last one handed out
  // is the end marker that stopped the walk.
  EXPECT_EQ(walk.entries.back()[1].type, T::kEnd);

  // Unresolved again, as before the first search of the process.
  header.flags.fetch_or(kEventTableUnresolved);
  // Starts after the header. With the ids at zero, the values checked below can only have been
  // filled in by the search that follows.
  for (size_t i = 1; i < walk.entries.size(); ++i) walk.entries[i]->id.id.store(0);
  // Any search will do. This one must also find its own entry, which shows that the ids are
  // resolved before they are compared.
  EXPECT_EQ(zeb::UpdateCommand(IdOf(13)).result, S_OK);
  EXPECT_FALSE(header.flags.load() & kEventTableUnresolved);
  for (size_t i = 0; i < std::size(expected); ++i) {
    const EventTableEntry& entry = *walk.entries[1 + i];
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(entry.type, expected[i].first);
    EXPECT_EQ(entry.id.Get(), expected[i].second);
    // The two message entries are matched by the whole id, class number included, and not by a
    // range of indexes.
    if (entry.type == T::kMessage) {
      EXPECT_EQ(entry.kind, kMessageWholeId);
    }
  }
}

TEST_F(Commands, TheMessagesMatchOnlyTheirExactIds) {
  ComPtr<IMessageHandler> handler;
  ASSERT_EQ(document->QueryInterface(IMessageHandler::kIid, handler.OutVoid()), S_OK);
  // Ids of the family that are no message of the document, and NV_Analyze's index in another.
  const uint32_t others[] = {IdOf(2), IdOf(0x0101), IdOf(13), (IdOf(1) ^ 0x00010000u)};
  for (uint32_t id : others) {
    SCOPED_TRACE(id);
    ComPtr<IMessage> message = zeb::CreateMessage(id, 0, 0, nullptr);
    // 0 means not handled. The list holds an index without a message, one above 255, a command's
    // index, and index 1 with the lowest bit of the class number flipped, so a match on only part
    // of the id would be noticed.
    EXPECT_EQ(handler->HandleMessage(message.Get()), 0);
    EXPECT_FALSE(doc->settings->RecordFor(0).analysed);
  }
  ComPtr<IMessage> analyze = zeb::CreateMessage(IdOf(1), 0, 0, nullptr);
  // The same interface answers 1 for the exact id, so the refusals above come from the ids and not
  // from the way the messages are sent.
  EXPECT_EQ(handler->HandleMessage(analyze.Get()), 1);
  EXPECT_TRUE(doc->settings->channelSettings.at(0).analysed);
}

TEST_F(Commands, RecordingNoticeFourIsTakenAndChangesNothingAndFortyFourSelectsTheEvent) {
  const uint32_t notice = uint32_t{zeb::ClassNumberOf(Neuvane::kHostCalcMessageClass)} << 16;
  // The two ways of notifying answer differently: this one gives a result code, the next the
  // number of observers that took the notice. Together they show that notice 4 is observed and
  // accepted.
  EXPECT_EQ(zeb::NotifySubjectUntilRefused(host->Subject(), notice | 4, {}), S_OK);
  EXPECT_EQ(zeb::NotifySubject(host->Subject(), notice | 4, {}), 1u) << "the document observes it";
  EXPECT_FALSE(doc->modified);
  EXPECT_EQ(zeb::NotifySubject(host->Subject(), notice | 5, {}), 0u) << "nobody observes 5";

  ASSERT_EQ(zeb::ExecuteCommand(IdOf(13)), S_OK);
  ASSERT_GT(doc->spikeData->SpikeCount(), 3u);
  // The event created below has index 1, and position 1 of this list is that of spike 2. The
  // expected selection of 2 therefore has to be found through the position; using the event's
  // index would give 1.
  host->Object().SetEventPositions({{0, 0}, doc->spikeData->Positions()[2]});
  ComPtr<IHostEvent> event = ComPtr<IHostEvent>::Adopt(
      Kymora::IndexedEvent::Create<Kymora::IndexedEvent>(Neuvane::GetSpikeEventTypeId(), 1));
  // The payload carries the event as a 64-bit number and holds no reference, so event has to stay
  // alive until the notices have been sent.
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(event.Get()));
  // Type and order of the arguments make up the layout: nine fields, the fifth of 32 bits and the
  // others of 64. A literal of another type would shift everything after it.
  const std::vector<uint8_t> payload =
      PackPayload(address, uint64_t{0}, uint64_t{0}, uint64_t{0}, int32_t{0}, uint64_t{0},
                  uint64_t{0}, uint64_t{0}, uint64_t{0});
  EXPECT_EQ(zeb::NotifySubjectUntilRefused(host->Subject(), notice | 44, payload), S_OK);
  EXPECT_EQ(doc->selectedSpike, 2);
  // Cut short: refused, the selection kept.
  doc->selectedSpike = -1;
  // One byte short is enough to be refused. The event's address at the front is still complete, so
  // a handler that skipped the length check would select spike 2 again.
  const std::vector<uint8_t> cut(payload.begin(), payload.end() - 1);
  EXPECT_NE(zeb::NotifySubjectUntilRefused(host->Subject(), notice | 44, cut), S_OK);
  EXPECT_EQ(doc->selectedSpike, -1);
}

// ---- settings ----

// The settings dialog reads numbers through the locale set-up, which installs a process-wide
// locale: these run in a child process of their own.
class SettingsCommand : public Commands {
 protected:
  // Must run inside the child process and before the dialog is opened. It provides the strings,
  // the number format and the dialog templates; with en-US values the tests can enter "0.15" with
  // a decimal point.
  static void Start() {
    kymora::RegisterHostStrings();
    platform::SetLocaleValuesForTesting(*platform::FindLocaleValues("en-US"));
    zeb::RegisterApplicationObject();
    RegisterSettingsDialogResources(GetModuleHandleW(nullptr));
  }

  // Choose(): the Settings command with the dialog worked by work, then OK.
  static void Choose(const std::function<void(HWND)>& work) {
    platform::UiScript script;
    // Capturing by reference is sound because the script is used only during this call. The edits
    // come before the click on OK, which reads the controls and ends the dialog.
    script.dialog = [&](const platform::DialogRequest& request) {
      work(request.dialog);
      SendDlgItemMessageW(request.dialog, IDOK, BM_CLICK, 0, 0);
    };
    // Has to exist before the command is executed, since the dialog is shown and answered within
    // that call.
    platform::ScopedUiScript scoped(script);
    EXPECT_EQ(zeb::ExecuteCommand(IdOf(16)), S_OK);
  }
};

TEST_F(SettingsCommand, OkWithANewThresholdStoresItAndAnalyses) {
  // The block runs in the child, so the locale installed there does not reach the other tests.
  EXPECT_IN_CHILD_PROCESS({
    Start();
    EXPECT_EQ(zeb::UpdateCommand(IdOf(16)).enabled, true);
    Choose([](HWND dialog) {
      // The record must hold 0.15 as well, so the threshold is stored in the unit in which it is
      // entered.
      SetDlgItemTextW(dialog, SettingsDialogControl::kThreshold, u"0.15");  // mV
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

// The value put into spareValue shows whether a record was stored: the dialog does not display it,
// so it survives as 7.0 only if the channel's record was left alone. The progress titles tell in
// the same way whether an analysis ran.
TEST_F(SettingsCommand, OkWithoutAChangeAnalysesOnlyAChannelNotYetAnalysed) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    FakeProgressClass& progress = FakeProgressClass::Instance();
    const auto nothing = [](HWND) {};
    Choose(nothing);
    EXPECT_TRUE(doc->settings->channelSettings.at(0).analysed) << "stored and analysed";
    EXPECT_EQ(progress.titles.size(), 2u) << "one display per record";

    // Analysed already: the same settings store nothing and analyse nothing.
    progress.Reset();
    doc->settings->RecordFor(0).spareValue = 7.0;  // what the dialog does not show
    doc->modified = false;
    Choose(nothing);
    EXPECT_TRUE(progress.titles.empty());
    EXPECT_EQ(doc->settings->channelSettings.at(0).spareValue, 7.0);
    EXPECT_FALSE(doc->modified);

    // Cancelled: nothing, whatever was entered.
    platform::UiScript cancel;
    cancel.dialog = [](const platform::DialogRequest& request) {
      // No button is clicked after the entry, so the dialog closes without OK and the threshold
      // must still be 0.2.
      SetDlgItemTextW(request.dialog, SettingsDialogControl::kThreshold, u"50");
    };
    {
      platform::ScopedUiScript scoped(cancel);
      EXPECT_EQ(zeb::ExecuteCommand(IdOf(16)), S_OK);
    }
    EXPECT_DOUBLE_EQ(doc->settings->channelSettings.at(0).threshold, 0.2);
    EXPECT_TRUE(progress.titles.empty());
  });
}

TEST_F(SettingsCommand, AnotherChannelChosenBecomesTheCurrentChannelAndIsAnalysed) {
  EXPECT_IN_CHILD_PROCESS({
    Start();
    Choose([](HWND dialog) {
      // CB_SETCURSEL changes the selection without telling the parent window, so the notification
      // a user's choice would cause is sent by hand next.
      SendDlgItemMessageW(dialog, SettingsDialogControl::kChannel, CB_SETCURSEL, 1, 0);
      // Built as the control would send it: its id in the low word, the notification code in the
      // high word and its window handle as the last argument.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(SettingsDialogControl::kChannel, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, SettingsDialogControl::kChannel)));
    });
    EXPECT_EQ(doc->settings->currentChannel, 1);
    EXPECT_EQ(doc->settings->channelSettings.at(1).channel, 1);
    EXPECT_TRUE(doc->settings->channelSettings.at(1).analysed);
    EXPECT_FALSE(doc->settings->channelSettings.at(0).analysed);
  });
}

}  // namespace
