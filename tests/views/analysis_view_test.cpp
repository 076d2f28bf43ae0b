// The Amplitude Histogram view as the host opens it over an analysed synthetic recording
// (views/analysis_view.h): its panes laid out side by side above the tool bar, the tool bar's
// texts and enabling, its settings travelling through the host's router and settings reader,
// the dialogs under a script, the clipboard copy, the display preferences the host changes,
// and a rebuild cancelled from inside a pane's own message.
#include "views/analysis_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/text_stream.h"
#include "framework/view_base.h"
#include "graph/queen_messages.h"
#include "host/framework/clipboard_helper.h"
#include "host/framework/host_documents.h"
#include "host/framework/host_settings.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/library.h"
#include "platform/gdi/display_surface.h"
#include "platform/gdi/metafile.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/controls.h"
#include "platform/win32/message_box.h"
#include "platform/win32/system_info.h"
#include "platform/win32/ui_script.h"
#include "resources/module_dialogs.h"
#include "resources/view_resources.h"
#include "tests/analysis/spike_doc_test_support.h"
#include "tests/views/amplitude_view_class.h"
#include "views/histogram_pane.h"

namespace {

using Neuvane::AmplitudeHistogramView;
using Neuvane::HistogramPane;
namespace command = Neuvane::AnalysisCommand;

uint32_t ViewTypeId() { return neuvane_test::AmplitudeViewTypeId(); }

// SyntheticAnalysis supplies the document and its progress object; this fixture adds the
// registered view class and a host without leftovers. A test calls AddUnits first if it wants
// panes, then Open, and only then uses view.
class AmplitudeViewOverHost : public neuvane_test::SyntheticAnalysis {
 protected:
  void SetUp() override {
    SyntheticAnalysis::SetUp();
    neuvane_test::RegisterAmplitudeViewClass();
    // Kept settings, routed messages, the clipboard and the message box records live outside the
    // fixture, so a value left by an earlier test would change what a new view starts with or what
    // a test counts.
    zeb::ForgetKeptSettings();
    zeb::ClearRoutedMessages();
    platform::ResetClipboard();
    platform::ClearMessageBoxRecords();
    // The analysis has to run before a view opens, because the tests expect the panes and pages to
    // be there as soon as Open returns.
    ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
    ASSERT_GT(doc->spikeData->SpikeCount(), 10u);
  }
  void TearDown() override {
    // The view belongs to its window in the host and is not deleted here; the pointer is dropped
    // before the base class takes the document down.
    view = nullptr;
    // Drawing mode and busy clipboard are reset here as well, since a failed ASSERT can leave a
    // test before its own reset.
    platform::SetDisplayDrawing(platform::DisplayDrawing::kRecording);
    platform::SetClipboardBusy(false);
    platform::ResetClipboard();
    zeb::ForgetKeptSettings();
    SyntheticAnalysis::TearDown();
  }

  // Units of the synthetic recording's tallest and middle spikes, as a person draws them.
  void AddUnits(int count) {
    // Paired with {0, 10, 10, 0}, each list gives the four corners of a box: 0.75 to 2.0 for the
    // first unit, 0.5 to 0.75 for the second, 0.3 to 0.5 for the third. The count must not exceed
    // these three entries.
    const std::vector<double> heights[] = {
        {0.75, 0.75, 2.0, 2.0}, {0.5, 0.5, 0.75, 0.75}, {0.3, 0.3, 0.5, 0.5}};
    for (int i = 0; i < count; ++i) doc->AddContourUnit({0, 10, 10, 0}, heights[i]);
  }

  // Opens the view through the host; its client area becomes width x height.
  void Open(int width = 602, int height = 400) {
    ASSERT_EQ(zeb::OpenView(document.Get(), ViewTypeId()), S_OK);
    const std::vector<HWND> frames = zeb::ViewFrames(document.Get());
    ASSERT_FALSE(frames.empty());
    // The view is looked up as the first child of the last frame, so a test that opens a second
    // view closes the old one first. The cast gives null for any other window class, which the
    // next line reports.
    view = dynamic_cast<AmplitudeHistogramView*>(GetWindowPtr(GetWindow(frames.back(), GW_CHILD)));
    ASSERT_NE(view, nullptr);
    Resize(width, height);
  }
  // MoveWindow takes the outer size, so the borders are measured first and added. If the window is
  // 306 wide and its client area 302, extraW is 4. client.right serves as the width because a
  // client rectangle starts at 0.
  void Resize(int width, int height) {
    RECT window{}, client{};
    GetWindowRect(view->GetHandle(), &window);
    GetClientRect(view->GetHandle(), &client);
    const int extraW = (window.right - window.left) - client.right;
    const int extraH = (window.bottom - window.top) - client.bottom;
    view->MoveWindow(0, 0, width + extraW, height + extraH, true);
  }
  TRect PaneRect(HistogramPane* pane) {
    RECT r{};
    GetWindowRect(pane->GetHandle(), &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    // A null source window means screen coordinates, so the corners come out relative to the
    // view's client area, the system PaneArea() uses.
    MapWindowPoints(nullptr, view->GetHandle(), corners, 2);
    return TRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  }
  // What the view's enabler answers for a tool-bar command.
  std::pair<bool, std::u16string> Enabling(int id) {
    TCommandEnabler enabler(static_cast<uint>(id), view->ToolBar()->GetHandle());
    view->EvCommandEnable(enabler);
    return {enabler.GetEnabled(), enabler.GetText()};
  }
  // Goes through the COM interface of the host view, so the answer is the one the host itself
  // would get.
  zeb::CommandState HostState(uint32_t id) {
    ComPtr<IZEBCommandHandler> handler =
        ComPtr<IUnknown>(view->HostView()).As<IZEBCommandHandler>();
    return zeb::UpdateCommandState(handler.Get(), id);
  }
  HRESULT HostMessage(uint32_t id) {
    ComPtr<IMessageHandler> handler = ComPtr<IUnknown>(view->HostView()).As<IMessageHandler>();
    ComPtr<IMessage> message = zeb::CreateMessage(id, 0, 0, nullptr);
    return handler->HandleMessage(message.Get());
  }
  // SendMessageW returns only after the view has handled the command, including any dialog it
  // opened, so a test can check the result on the next line.
  void Command(int id) { SendMessageW(view->GetHandle(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  // The settings the view sent, oldest first: (id, flags, value as a double).
  struct Sent {
    uint32_t id, flags;
    double value;
    uint32_t valueType;
  };
  std::vector<Sent> SentSettings() {
    std::vector<Sent> sent;
    for (const zeb::RoutedMessage& routed : zeb::RoutedMessages()) {
      const zeb::MessageInfo& m = routed.message;
      // The upper 16 bits of an id are the same for all settings of this view and the lower 16
      // hold the setting's index. Comparing the upper half keeps every setting of the view and
      // skips other messages.
      if ((m.id >> 16) != (AmplitudeHistogramView::SettingId(Neuvane::kBinWidthSetting) >> 16))
        continue;
      double value = 0.0;
      // A double takes eight bytes of the value and the other types are read as a four-byte
      // integer, so a paging mode of 2 comes out as 2.0.
      if (m.value.valueType == MsgValueType::kDouble) {
        std::memcpy(&value, m.value.value, 8);
      } else {
        int32_t i = 0;
        std::memcpy(&i, m.value.value, 4);
        value = i;
      }
      sent.push_back({m.id, m.flags, value, m.value.valueType});
    }
    return sent;
  }

  // Set by Open and not owned. Closing the views leaves it dangling until the next Open.
  AmplitudeHistogramView* view = nullptr;
};

TEST_F(AmplitudeViewOverHost, ThreePanesOn302PixelsEndAt101And200And300) {
  AddUnits(3);
  Open(302, 300);
  ASSERT_EQ(view->Panes().size(), 3u);
  EXPECT_EQ(view->PaneArea(), TRect(2, 2, 300, 270));
  // The area from 2 to 300 is 298 wide. A third is 99.33, so the right edges fall at 101.33,
  // 200.67 and 300 and are rounded down. Dividing first and adding 99 each time would leave the
  // last pane short of the border.
  const int rights[] = {101, 200, 300};
  int left = 2;
  for (size_t i = 0; i < 3; ++i) {
    const TRect r = PaneRect(view->Panes()[i]);
    EXPECT_EQ(r, TRect(left, 2, rights[i], 270)) << i;
    // Each pane must begin where the one before it ended, with no gap or overlap.
    left = rights[i];
  }
  // The tool bar under the panes, short of the size grip.
  RECT bar{};
  GetWindowRect(view->ToolBar()->GetHandle(), &bar);
  EXPECT_EQ(bar.bottom - bar.top, Neuvane::AnalysisToolBar::kHeight);
  EXPECT_EQ(bar.right - bar.left, 302 - view->GripRect().Width());

  // A width of 0 keeps the layout.
  Resize(0, 300);
  EXPECT_EQ(view->PaneArea(), TRect(2, 2, 300, 270));
}

TEST_F(AmplitudeViewOverHost, WithoutPanesTheAreaIsGreyAndCopyPrintAndBinSizeAreOff) {
  // A default printer is present, so Print can be off only because there are no panes.
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", u"Office Printer,winspool,Ne00"));
  // WindowPixel needs real pixels, and the window has to be shown and updated below before it has
  // painted any. TearDown switches back to recorded drawing.
  platform::SetDisplayDrawing(platform::DisplayDrawing::kPixels);
  Open(300, 200);
  ASSERT_TRUE(view->Panes().empty());
  ShowWindow(zeb::ViewFrames(document.Get()).back(), SW_SHOW);
  UpdateWindow(view->GetHandle());
  EXPECT_EQ(platform::WindowPixel(view->GetHandle(), 150, 100), RGB(192, 192, 192));
  EXPECT_EQ(platform::WindowPixel(view->GetHandle(), 1, 100), GetSysColor(COLOR_3DFACE))
      << "the margin";
  EXPECT_EQ(HostState(Neuvane::kHostCopyCommand).enabled, false);
  EXPECT_EQ(HostState(Neuvane::kHostPrintCommand).enabled, false);
  EXPECT_FALSE(Enabling(command::kDecreaseBinSize).first);
  EXPECT_FALSE(Enabling(command::kIncreaseBinSize).first);
  // The view answers the request with 1 even though it has nothing to copy, and the clipboard
  // stays empty.
  EXPECT_EQ(HostMessage(FixedMessageId::kViewCopyRequest), 1);
  EXPECT_EQ(CountClipboardFormats(), 0);
  // Takes the printer entry away again, so that later tests do not find it.
  platform::ResetProfileForTesting();
}

TEST_F(AmplitudeViewOverHost, TheBinWidthShowsWithItsUnitsAndIsTheCheckedFirstItem) {
  // The units are set before the view opens, which is when the menu text and the axis of the graph
  // take them.
  doc->amplitudeUnits = QMK::String(u"s");
  AddUnits(1);
  Open();
  SizeableMenuGadget& gadget = view->ToolBar()->BinWidthMenu();
  EXPECT_EQ(std::u16string(gadget.GetText()), u"0.01 s");
  TPopupMenu& menu = gadget.GetMenu();
  ASSERT_EQ(menu.GetMenuItemCount(), 3u) << "the width, a separator and Set Bin Size...";
  EXPECT_EQ(menu.GetMenuItemID(0), static_cast<UINT>(command::kBinWidthItem));
  EXPECT_EQ(menu.GetMenuString(0, MF_BYPOSITION), u"0.01 s");
  EXPECT_TRUE(menu.GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_EQ(menu.GetMenuItemID(2), static_cast<UINT>(command::kSetBinSize));
  EXPECT_EQ(view->Panes()[0]->GraphWindow()->GetDomainUnits(), u"s");
  EXPECT_EQ(view->Panes()[0]->GraphWindow()->GetDomainTitle(), u"Amplitude");
}

TEST_F(AmplitudeViewOverHost, TheToolBarsButtonsAreEnabledAsTheViewStands) {
  AddUnits(1);
  Open();
  struct Case {
    const char* name;
    double width;
    int pages, page;  // pages: 0 for none
    int id;
    bool enabled;
    const char16_t* hint;
  };
  // Decreasing stops at exactly 1e-7 and is still allowed at 2e-7. Pages are given from 0, so page
  // 1 of 3 is the middle one, where Previous and Next are both on.
  const Case kCases[] = {
      {"decrease", 0.01, 0, 0, command::kDecreaseBinSize, true, u"Decrease bin size"},
      {"decrease at 1e-7", 1e-7, 0, 0, command::kDecreaseBinSize, false, u"Decrease bin size"},
      {"decrease above 1e-7", 2e-7, 0, 0, command::kDecreaseBinSize, true, u"Decrease bin size"},
      {"increase", 1e-7, 0, 0, command::kIncreaseBinSize, true, u"Increase bin size"},
      {"statistics", 0.01, 0, 0, command::kStatisticsOptions, true,
       u"Open Statistics Options Dialog"},
      {"paging", 0.01, 0, 0, command::kPagingOptions, true, u"Open Paging Options Dialog"},
      {"previous, no pages", 0.01, 0, 0, command::kPreviousPage, false, u"Go to previous page"},
      {"previous on page 1", 0.01, 3, 0, command::kPreviousPage, false, u"Go to previous page"},
      {"previous on page 2", 0.01, 3, 1, command::kPreviousPage, true, u"Go to previous page"},
      {"next, no pages", 0.01, 0, 0, command::kNextPage, false, u"Go to next page"},
      {"next on page 2 of 3", 0.01, 3, 1, command::kNextPage, true, u"Go to next page"},
      {"next on page 3 of 3", 0.01, 3, 2, command::kNextPage, false, u"Go to next page"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    view->SetBinWidth(c.width);
    view->ClearAnalysis(false);
    // Pages are started by hand, without events. Each new page becomes the shown one, so GoToPage
    // has to come after this loop, and the clear before it removes the pages of the previous case.
    for (int b = 0; b < c.pages; ++b) view->StartNewPage(b, 0.0);
    view->GoToPage(c.page);
    const auto [enabled, hint] = Enabling(c.id);
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(hint, c.hint);
  }
  // The buttons show it once the bar asks.
  view->ToolBar()->CommandEnable();
  EXPECT_FALSE(view->ToolBar()->NextPage().GetEnabled());
  EXPECT_TRUE(view->ToolBar()->PreviousPage().GetEnabled());
}

TEST_F(AmplitudeViewOverHost, ASettingTravelsThroughTheHostAndANewViewPullsIt) {
  AddUnits(2);
  Open();
  // The width steps from 0.01 to 0.02. The two decreases further down go back to 0.01 and then to
  // 0.005.
  Command(command::kIncreaseBinSize);
  const uint32_t widthId = AmplitudeHistogramView::SettingId(Neuvane::kBinWidthSetting);
  std::vector<Sent> sent = SentSettings();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, widthId);
  EXPECT_EQ(sent[0].flags, Neuvane::kViewSettingFlags);
  EXPECT_DOUBLE_EQ(sent[0].value, 0.02);
  // Back through the view's table: the panes follow.
  EXPECT_DOUBLE_EQ(view->BinWidth(), 0.02);
  for (HistogramPane* pane : view->Panes()) EXPECT_DOUBLE_EQ(pane->BinWidth(), 0.02);
  ASSERT_TRUE(zeb::KeptSetting(widthId));

  Command(command::kDecreaseBinSize);
  Command(command::kDecreaseBinSize);
  EXPECT_DOUBLE_EQ(view->BinWidth(), 0.005);

  // The host's values are what a new view starts with.
  zeb::KeepSetting(AmplitudeHistogramView::SettingId(Neuvane::kPagingModeSetting),
                   zeb::MakeInt32Value(Neuvane::kPagingByBlocks));
  zeb::KeepSetting(AmplitudeHistogramView::SettingId(Neuvane::kStatisticsFlagsSetting),
                   zeb::MakeInt32Value(Neuvane::kStatMeanX));
  // The old view is closed so that the next one reads its settings from the host at the start,
  // including the width of 0.005 the first view sent.
  zeb::CloseViews(document.Get());
  Open();
  EXPECT_DOUBLE_EQ(view->BinWidth(), 0.005);
  EXPECT_EQ(view->Paging().mode, Neuvane::kPagingByBlocks);
  EXPECT_EQ(view->StatisticsFlags(), Neuvane::kStatMeanX);
  // Paging by blocks with the default of one block a page gives one page for each of the three
  // records.
  EXPECT_EQ(view->PageCount(), 3) << "a page per record";
  EXPECT_EQ(view->Panes()[0]->StatisticLineCount(), 1);

  // A width no bin can have, kept by a host, is not taken.
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    zeb::KeepSetting(widthId, zeb::MakeDoubleValue(bad));
    zeb::CloseViews(document.Get());
    Open();
    // The view falls back to its default of 0.01, not to the 0.005 that was in use before.
    EXPECT_DOUBLE_EQ(view->BinWidth(), 0.01) << bad;
  }
}

TEST_F(AmplitudeViewOverHost, TheDialogsSendOnlyWhatChanged) {
  AddUnits(1);
  Open();
  struct Case {
    const char* name;
    int command;
    std::function<void(HWND)> person;
    std::vector<uint32_t> sent;  // setting indexes
  };
  const auto ok = [](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); };
  const auto cancel = [](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
  // Builds a script step that fills one edit field and presses OK. It captures by value because
  // the step runs later, when the dialog is open and this call has long returned.
  const auto type = [](int control, const char16_t* text) {
    return [=](HWND dialog) {
      SetWindowTextW(GetDlgItem(dialog, control), text);
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
  };
  // The cases share one view and run in order, so a change confirmed in one is the starting point
  // of the next. A changed paging dialog sends all four paging settings, even those that kept
  // their value.
  const Case kCases[] = {
      {"statistics, OK without a change", command::kStatisticsOptions, ok, {}},
      {"statistics, one box off",
       command::kStatisticsOptions,
       [](HWND dialog) {
         SendMessageW(GetDlgItem(dialog, DialogId::kStatisticBoxes[0]), BM_CLICK, 0, 0);
         SendMessageW(dialog, WM_COMMAND, IDOK, 0);
       },
       {Neuvane::kStatisticsFlagsSetting}},
      {"statistics, cancelled", command::kStatisticsOptions, cancel, {}},
      {"bin size, OK without a change", command::kSetBinSize, ok, {}},
      {"bin size, a new width",
       command::kSetBinSize,
       type(DialogId::kBinWidthEdit, u"0.5"),
       {Neuvane::kBinWidthSetting}},
      {"paging, OK without a change", command::kPagingOptions, ok, {}},
      {"paging, cancelled", command::kPagingOptions, cancel, {}},
      {"paging, blocks per page",
       command::kPagingOptions,
       [](HWND dialog) {
         SendMessageW(GetDlgItem(dialog, DialogId::kBlocksPerPageRadio), BM_CLICK, 0, 0);
         SetWindowTextW(GetDlgItem(dialog, DialogId::kBlocksPerPageEdit), u"2");
         SendMessageW(dialog, WM_COMMAND, IDOK, 0);
       },
       {Neuvane::kPagingModeSetting, Neuvane::kBlocksPerPageSetting, Neuvane::kFixedDurationSetting,
        Neuvane::kSweepsPerPageSetting}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Messages pile up in the host, so without this each case would also see those of the case
    // before.
    zeb::ClearRoutedMessages();
    platform::UiScript script;
    script.dialog = [&](const platform::DialogRequest& request) { c.person(request.dialog); };
    {
      // The script must stay in place until Command returns, because the dialog is opened and
      // answered inside that call.
      platform::ScopedUiScript scoped(script);
      Command(c.command);
    }
    std::vector<uint32_t> sent;
    for (const Sent& s : SentSettings()) {
      sent.push_back(s.id & 0xFFFF);
      EXPECT_EQ(s.flags, Neuvane::kViewSettingFlags);
      // Doubles for the width and the duration, 1 for the flags, 2 for the paging numbers.
      const uint32_t type = (s.id & 0xFFFF) == Neuvane::kStatisticsFlagsSetting ? 1u
                            : (s.id & 0xFFFF) == Neuvane::kBinWidthSetting ||
                                    (s.id & 0xFFFF) == Neuvane::kFixedDurationSetting
                                ? 3u
                                : 2u;
      EXPECT_EQ(s.valueType, type) << (s.id & 0xFFFF);
    }
    EXPECT_EQ(sent, c.sent);
  }
  EXPECT_DOUBLE_EQ(view->BinWidth(), 0.5);
  EXPECT_EQ(view->Paging().mode, Neuvane::kPagingByBlocks);
  EXPECT_EQ(view->Paging().blocksPerPage, 2);
  // Three records at two blocks a page make two pages, the second only half full.
  EXPECT_EQ(view->PageCount(), 2) << "records 0 and 1, then 2";
}

TEST_F(AmplitudeViewOverHost, CopyPutsThePicturesAndThePanesTextInOrder) {
  AddUnits(2);
  Open();
  // The number is compared with its earlier value, so preparations before this test do not matter.
  const size_t preparations = zeb::ClipboardPreparations();
  EXPECT_EQ(HostState(Neuvane::kHostCopyCommand).enabled, true);
  EXPECT_EQ(HostMessage(FixedMessageId::kViewCopyRequest), 1);
  EXPECT_EQ(zeb::ClipboardPreparations(), preparations + 1) << "the host was told first";
  std::vector<UINT> formats;
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Starting from 0 the enumeration returns each format once and ends with 0. It works only while
  // the clipboard is open.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  const auto metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
  ENHMETAHEADER header{};
  // The metafile still belongs to the clipboard, so it is read before CloseClipboard and not
  // deleted here.
  ASSERT_TRUE(GetEnhMetaFileHeader(metafile, sizeof header, &header));
  CloseClipboard();
  EXPECT_EQ(formats, (std::vector<UINT>{CF_ENHMETAFILE, CF_METAFILEPICT, CF_UNICODETEXT}));
  EXPECT_GT(header.nRecords, 10u) << "the panes were drawn";

  // The expected text comes from the same ExportText the panes offer, called in pane order. The
  // two searches for the unit names then make sure it is not merely empty on both sides.
  QMK::OStringStream expected;
  for (HistogramPane* pane : view->Panes()) pane->ExportText(expected);
  EXPECT_EQ(platform::ClipboardText(), std::u16string(expected.str().View()));
  EXPECT_NE(platform::ClipboardText()->find(u"Unit 1\n"), std::u16string::npos);
  EXPECT_NE(platform::ClipboardText()->find(u"Unit 2\n"), std::u16string::npos);
}

TEST_F(AmplitudeViewOverHost, ABusyClipboardGetsNothingAndTheMessage) {
  AddUnits(1);
  Open();
  platform::SetClipboardBusy(true);
  // The request counts as handled although the copy failed; the person learns of it through the
  // message box.
  EXPECT_EQ(HostMessage(FixedMessageId::kViewCopyRequest), 1);
  platform::SetClipboardBusy(false);
  EXPECT_EQ(CountClipboardFormats(), 0);
  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Unable to copy to clipboard at present");
  EXPECT_EQ(boxes[0].caption, u"Error");
  // The lowest four bits of the type hold the buttons, so the mask leaves an icon or other flags
  // out of the comparison.
  EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
}

TEST_F(AmplitudeViewOverHost, AChangedDisplayPreferenceReachesEveryPaneAtOnce) {
  AddUnits(2);
  Open();
  for (HistogramPane* pane : view->Panes())
    EXPECT_EQ(pane->GraphWindow()->GetDisplayInfo().graticuleStyle, 0);
  EXPECT_GE(
      zeb::SetDisplayPreference(FixedMessageId::kDisplayGraticuleDots, zeb::MakeInt32Value(1)), 1u);
  zeb::SetDisplayPreference(FixedMessageId::kDisplayGraticuleShown, zeb::MakeInt32Value(0));
  // The view is neither reopened nor resized in between, so the panes must have taken both values
  // while SetDisplayPreference ran.
  for (HistogramPane* pane : view->Panes()) {
    const MGraph1::GraphDisplayInfo info = pane->GraphWindow()->GetDisplayInfo();
    EXPECT_EQ(info.graticuleStyle, 1);
    EXPECT_FALSE(info.showGraticule);
  }
}

TEST_F(AmplitudeViewOverHost, ANewUnitAppearanceIsWhatPrintAndCopyDraw) {
  AddUnits(1);
  Open();
  HistogramPane* pane = view->Panes()[0];
  // The unit is found by its key, not by its place among the panes, and both colour and name are
  // replaced.
  view->SetUnitAppearance(pane->UnitKey(), TColor(RGB(0, 200, 0)), QMK::String(u"Renamed"));
  EXPECT_EQ(pane->Unit().colour, RGB(0, 200, 0));
  EXPECT_EQ(pane->Unit().name, QMK::String(u"Renamed"));
  // This device context keeps each drawing call as a line of text, so the test can look for a
  // brush colour instead of pixels. The lines must be fetched before DeleteDC.
  const HDC recording = platform::CreateRecordingDC();
  view->RenderToDC(recording, nullptr, TRect(0, 0, 400, 300));
  const std::vector<std::string> lines = platform::RecordedLines(recording);
  DeleteDC(recording);
  bool green = false;
  for (const std::string& line : lines)
    if (line.find("brush BS_SOLID RGB(0,200,0)") != std::string::npos) green = true;
  EXPECT_TRUE(green) << "the bins in the new colour";
}

TEST_F(AmplitudeViewOverHost, ARebuildCancelledInsideAPanesBandDragDeletesItAfterwards) {
  AddUnits(2);
  Open();
  HistogramPane* dragged = view->Panes()[0];
  progress->Reset();
  // The first progress update of the next rebuild answers with a cancel. Reset comes before it, so
  // that updates from opening the view are not counted.
  progress->cancelAtUpdate = 1;
  // The end of a band drag makes the pane ask for a rebuild, and that rebuild removes the pane
  // while its own OnMessage is still running. Deleting it there would leave the call returning
  // into a freed object.
  MGraph1::MessageQueenTrackEnd end(0, 0.0, 0.0, 0.0, 0.0);
  EXPECT_TRUE(dragged->OnMessage(&end));
  progress->cancelAtUpdate = -1;
  EXPECT_TRUE(view->Panes().empty()) << "the cancelled replay removed every pane";
  // The other pane can go at once. Only the dragged one is kept aside, hidden but with a valid
  // window, which is why its handle can still be asked on the next line.
  EXPECT_EQ(view->RetiredPaneCount(), 1u) << "the dragged one waits for its message to end";
  EXPECT_FALSE(IsWindowVisible(dragged->GetHandle()));
  // The waiting pane is deleted by a posted message, so the queue has to be emptied first. After
  // that loop dragged must not be used any more.
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(view->RetiredPaneCount(), 0u);
}

}  // namespace
