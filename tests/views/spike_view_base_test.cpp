// The view bases (views/view_base.h, views/spike_view_base.h): a small test view over a real
// analysis document, opened through the host: its Copy and Print command states, the print
// set-up, print and preview messages, the size grip and its hit test; and the seven views as
// the host and the document know them.
#include "views/spike_view_base.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/view_base.h"
#include "host/framework/host_application.h"
#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"
#include "platform/com/codepage.h"
#include "platform/com/library.h"
#include "platform/gdi/frame_control.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/win32/system_info.h"
#include "platform/win32/system_metrics.h"
#include "resources/module_strings.h"
#include "tests/analysis/spike_doc_fixture.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"

namespace {

using Neuvane::SpikeViewBase;

// The one category RegisteredViewClass registers the test view under. The class takes its address,
// so it stays at namespace scope and lives as long as the class, which is kept for the whole
// process.
constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
// The "name,driver,port" form Windows uses for the device entry under [windows] in the profile.
// Tests that need a printer write this string there; with no such entry CanPrint answers false.
constexpr LPCWSTR kPrinter = u"Office Printer,winspool,Ne00";
// The A4 page of the printers here, in dots.
constexpr RECT kPrinterPage{0, 0, 4761, 6816};
// Windows language identifiers: the low ten bits hold the language, the rest the regional variety.
// 0x0C0A and 0x040A both give 0x0A, Spanish, and 0x0409 gives 0x09, English.
constexpr uint16_t kEnglish = 0x0409;
constexpr uint16_t kSpanish = 0x0C0A;

// What one RenderToDC call was given.
struct Rendering {
  // The capabilities are read during the call and kept as plain numbers, since the device contexts
  // belong to the caller and a test looks at them only after printing has ended.
  int technology = 0;
  bool hasAttributeDC = false;
  int attributeTechnology = 0;
  RECT rect{};
};

// The test view: a frame inside the page and one line of text, drawn by RenderToDC.
class TestView : public SpikeViewBase {
 public:
  // Identifies the test view to the host: SetUp opens the view by the message id that MsgIdClass
  // derives from this GUID.
  static constexpr GUID kViewGuid = MakeGuid("{5B0C2E17-6A4F-4C1D-9E2B-7D3F8A6C1E40}");
  static constexpr const auto& kRequiredInterfaces = Neuvane::kViewRequiredInterfaces;
  static const char16_t* GetViewName() { return u"Test View"; }

  TestView(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView, IHostDocument* document,
           TModule* module)
      : SpikeViewBase(parent, viewClass, hostView, document, u"Test Window", module) {}

  QMK::String GetCopyMenuText() override { return QMK::String(u"Copy Test View"); }
  QMK::String GetPrintMenuText() override { return printText; }
  QMK::String GetTitle() override { return TitleFor(GetViewName()); }
  void RenderToDC(HDC dc, HDC attributeDC, const TRect& rect) override {
    // The fields are filled in their declared order. A null attribute DC is recorded as such, with
    // technology 0, instead of being queried.
    renderings.push_back({GetDeviceCaps(dc, TECHNOLOGY), attributeDC != nullptr,
                          attributeDC ? GetDeviceCaps(attributeDC, TECHNOLOGY) : 0, rect});
    // Everything is drawn relative to the given rectangle, so the records show which page was
    // passed: an inset of 100 on the 4761 by 6816 page gives Rectangle(100,100,4661,6716), the
    // line the preview test looks for.
    Rectangle(dc, rect.left + 100, rect.top + 100, rect.right - 100, rect.bottom - 100);
    TextOutW(dc, rect.left + 200, rect.top + 200, u"Test page", 9);
  }

  // The view's own table is searched first, then the base's. Without the second step, messages
  // that only the base handles, such as the print set-up, would no longer be found. The owner is
  // set by whichever search succeeds.
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    if (const EventTableEntry* entry = FindOwnTableEntry(kTable, trigger, this, owner))
      return entry;
    return SpikeViewBase::FindTableEntry(trigger, owner);
  }

  // Static because the host creates the view object, and a test can then choose the text without
  // reaching the instance. It is shared by all instances and outlives each test, so SetUp puts the
  // default back.
  static inline QMK::String printText{u"Print Test View..."};
  // One entry per RenderToDC call, in call order and never cleared: after a print and then a
  // preview, entry 0 is the print and entry 1 the preview.
  std::vector<Rendering> renderings;

 private:
  static const EventTableEntry kTable[];
};

// The print and preview entries are templates over the concrete view, so this class lists them
// itself instead of inheriting them from the base's table.
const EventTableEntry TestView::kTable[] = {
    EventTableHeader(),
    SpikeViewBase::PrintEntry<TestView>(),
    SpikeViewBase::PrintPreviewEntry<TestView>(),
    EventTableEnd(),
};

using TestViewClass = ZEBOwlDocViewClass<ZEBOwlDocView<TestView>>;

// Finds the module that holds this very function by its own address, which gives the test
// program's handle without naming the file.
HMODULE ProgramModule() {
  return platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&ProgramModule));
}

// The module's share of the test process: its strings, the test view's class registered with
// the framework once.
TestViewClass& RegisteredViewClass() {
  static TModule module(u"Neuvane", ProgramModule(), false);
  // A function-local static runs its initialiser once, so each test's SetUp may call this function
  // while the class is registered with the host a single time. The module above has to be
  // constructed first, as the class keeps working with it.
  static TestViewClass* const viewClass = [] {
    auto* made = new TestViewClass(&module, &kViewCategory, 1, nullptr);
    made->AddRef();  // kept for the process, as the module keeps its classes
    ComPtr<IZEBObjectFactory> factory;
    zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
    factory->RegisterClassObject(static_cast<IDocViewClass*>(made));
    return made;
  }();
  return *viewClass;
}

// Read in binary so the bytes of the PDF arrive unchanged. A file that cannot be opened gives an
// empty string, which then fails the caller's "%PDF" comparison instead of throwing.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A view of the test class opened through the host over the fixture's analysis document,
// printing into a directory of its own.
class OpenedView : public neuvane_test::SpikeDocOverHost {
 protected:
  void SetUp() override {
    SpikeDocOverHost::SetUp();
    ASSERT_EQ(zeb::RegisterApplicationObject(), S_OK);
    zeb::SetUserInterfaceLanguage(kEnglish);
    RegisterModuleStrings(ProgramModule());
    // The profile, the document requests and the print output path are process-wide. They are
    // reset before the view opens, so a test starts with no printer and with its request counters
    // at zero, whatever ran earlier.
    platform::ResetProfileForTesting();
    zeb::ClearDocumentRequests();
    // The process id keeps test programs running side by side out of each other's directory.
    // Leftovers under the same id are removed before the directory is made, so a test can rely on
    // view.pdf being absent until something prints.
    directory_ = std::filesystem::temp_directory_path() /
                 ("neuvane_view_print_" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    output_ = directory_ / "view.pdf";
    zeb::SetPrintOutputPath(output_.u16string());
    TestView::printText = QMK::String(u"Print Test View...");

    // The class has to be known to the framework before OpenView can find it by its message id.
    RegisteredViewClass();
    ASSERT_EQ(zeb::OpenView(document.Get(), MsgIdClass<TestView::kViewGuid, 1>::Id()), S_OK);
    ASSERT_EQ(zeb::ViewFrames(document.Get()).size(), 1u);
    frame = zeb::ViewFrames(document.Get())[0];
    // The host puts the view's window inside the frame as its child. The cast gives null if that
    // window belongs to some other class, and the assertion below stops the test before the
    // pointer is used.
    view = dynamic_cast<TestView*>(GetWindowPtr(GetWindow(frame, GW_CHILD)));
    ASSERT_NE(view, nullptr);
    commands = ComPtr<IUnknown>(view->HostView()).As<IZEBCommandHandler>();
    messages = ComPtr<IUnknown>(view->HostView()).As<IMessageHandler>();
    ASSERT_TRUE(commands && messages);
  }
  // The interface pointers are released and the raw view pointer dropped before the base fixture
  // takes the document down, so nothing here still refers to the view when it goes. The global
  // settings are restored afterwards for the next test.
  void TearDown() override {
    commands.Reset();
    messages.Reset();
    view = nullptr;
    SpikeDocOverHost::TearDown();
    zeb::SetPrintOutputPath(u"");
    zeb::SetUserInterfaceLanguage(kEnglish);
    platform::ResetProfileForTesting();
    zeb::ClearDocumentRequests();
    std::filesystem::remove_all(directory_);
  }

  zeb::CommandState State(uint32_t command) {
    return zeb::UpdateCommandState(commands.Get(), command);
  }
  // The host's message to the host view object: 1 when it was handled.
  HRESULT Send(uint32_t id) {
    ComPtr<IMessage> message = zeb::CreateMessage(id, 0, 0, nullptr);
    return messages->HandleMessage(message.Get());
  }

  std::filesystem::path directory_;
  std::filesystem::path output_;
  HWND frame = nullptr;
  TestView* view = nullptr;
  ComPtr<IZEBCommandHandler> commands;
  ComPtr<IMessageHandler> messages;
};

TEST_F(OpenedView, FindsItsAnalysisDocumentWhichItRequires) {
  EXPECT_EQ(view->Document(), doc);
  EXPECT_EQ(view->GetCaption(), std::u16string(u"Test Window"));
  // The recording document has no name to give.
  EXPECT_EQ(view->GetTitle(), u": Test View");

  ComPtr<IEnumInterface> required;
  ASSERT_EQ(RegisteredViewClass().GetRequiredInterfaces(required.Out()), S_OK);
  const GUID* ids[3] = {};
  uint32_t fetched = 0;
  // Asks for three where two are expected. By the COM enumerator convention S_FALSE means fewer
  // were delivered than requested, so together with the count of 2 it proves that the list ends
  // there.
  EXPECT_EQ(required->Next(3, ids, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(*ids[0], IHostDocument::kIid);
  EXPECT_EQ(*ids[1], ISpikeDocInterface::kIid);
}

TEST_F(OpenedView, AnswersTheCopyAndPrintCommandStates) {
  struct Case {
    const char* name;
    uint16_t language;
    bool printer;
    const char16_t* printText;
    const char16_t* shown;
  };
  // Only a text that begins with "&Print" is translated, and only under Spanish: "&Print Test
  // View..." becomes "&Imprimir Test View...", while "Print Test View..." and "Test &Print" stay
  // as they are. The printer flag affects whether printing is enabled, never the text.
  const Case kCases[] = {
      {"no printer", kEnglish, false, u"Print Test View...", u"Print Test View..."},
      {"printer", kEnglish, true, u"Print Test View...", u"Print Test View..."},
      {"Spanish, a leading &Print", kSpanish, true, u"&Print Test View...",
       u"&Imprimir Test View..."},
      {"Spanish, the views' own texts", kSpanish, false, u"Print Test View...",
       u"Print Test View..."},
      {"Spanish, &Print further on", kSpanish, true, u"Test &Print", u"Test &Print"},
      {"English, a leading &Print", kEnglish, true, u"&Print Test View...", u"&Print Test View..."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    zeb::SetUserInterfaceLanguage(c.language);
    // Clears the printer an earlier case wrote, otherwise the "Spanish, the views' own texts" case
    // would still find one and report the command as enabled.
    platform::ResetProfileForTesting();
    if (c.printer) {
      ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", kPrinter));
    }
    TestView::printText = QMK::String(c.printText);

    const zeb::CommandState copy = State(Neuvane::kHostCopyCommand);
    EXPECT_EQ(copy.result, S_OK);
    EXPECT_EQ(copy.text, u"Copy Test View");
    EXPECT_EQ(copy.enabled, true);

    const zeb::CommandState print = State(Neuvane::kHostPrintCommand);
    EXPECT_EQ(print.result, S_OK);
    EXPECT_EQ(print.text, c.shown);
    EXPECT_EQ(print.enabled, c.printer);

    // The second print command follows the first and keeps its own text.
    const zeb::CommandState alternative = State(Neuvane::kHostPrintAltCommand);
    EXPECT_EQ(alternative.result, S_OK);
    // No text at all is set for this command, which differs from setting an empty one: the host's
    // own wording remains.
    EXPECT_EQ(alternative.text, std::nullopt);
    EXPECT_EQ(alternative.enabled, c.printer);
    EXPECT_EQ(view->CanPrintAlt(), view->CanPrint());
  }
}

// A view of ViewBase alone: no second print command.
class PlainView final : public Neuvane::ViewBase {
 public:
  using ViewBase::ViewBase;
  QMK::String GetCopyMenuText() override { return QMK::String(u"Copy"); }
  QMK::String GetPrintMenuText() override { return QMK::String(u"Print"); }
};

TEST_F(OpenedView, APlainViewBaseOffersNoSecondPrintCommand) {
  // With a printer present CanPrint is true, so the false answer from CanPrintAlt below comes from
  // the class itself and not from a missing printer.
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", kPrinter));
  PlainView plain(nullptr, nullptr, nullptr, view->HostDocument(), u"Plain", nullptr);
  EXPECT_TRUE(plain.CanPrint());
  EXPECT_TRUE(plain.CanCopy());
  EXPECT_FALSE(plain.CanPrintAlt());
}

TEST_F(OpenedView, ThePrintSetUpMessageReachesThePrintService) {
  EXPECT_EQ(Send(Neuvane::kHostPrintSetupMessage), 1);
  EXPECT_EQ(zeb::PrintSetupRequests(), 1u);
}

TEST_F(OpenedView, PrintMessagesAreHandledEvenWhenNothingCanBePrinted) {
  // SetUp left the profile without a printer. The messages still answer 1, meaning handled, but no
  // request reaches the print service, RenderToDC is not called and no file appears.
  EXPECT_EQ(Send(Neuvane::kHostPrintMessage), 1);
  EXPECT_EQ(Send(Neuvane::kHostPrintPreviewMessage), 1);
  EXPECT_EQ(zeb::PrintRequests(), 0u);
  EXPECT_TRUE(view->renderings.empty());
  EXPECT_FALSE(std::filesystem::exists(output_));
}

TEST_F(OpenedView, PrintsWhatRenderToDCDrawsOnOnePageAndPreviewsTheSame) {
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", kPrinter));
  EXPECT_EQ(Send(Neuvane::kHostPrintMessage), 1);
  EXPECT_EQ(zeb::PrintRequests(), 1u);
  ASSERT_EQ(view->renderings.size(), 1u);
  // Straight into the printer, which also measures.
  EXPECT_EQ(view->renderings[0].technology, DT_RASPRINTER);
  EXPECT_TRUE(view->renderings[0].hasAttributeDC);
  EXPECT_EQ(view->renderings[0].attributeTechnology, DT_RASPRINTER);
  EXPECT_EQ(view->renderings[0].rect, kPrinterPage);
  const std::string pdf = ReadFile(output_);
  EXPECT_EQ(pdf.substr(0, 4), "%PDF");
  // A PDF's page tree states its number of pages under /Count, so the raw bytes can be searched
  // without parsing the document.
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos) << "one page";
  EXPECT_EQ(pdf.find("/Count 2"), std::string::npos);

  EXPECT_EQ(Send(Neuvane::kHostPrintPreviewMessage), 1);
  ASSERT_EQ(view->renderings.size(), 2u);
  EXPECT_EQ(view->renderings[1].rect, kPrinterPage);
  EXPECT_EQ(view->renderings[1].attributeTechnology, DT_RASPRINTER) << "measured with it";
  const zeb::PrintPreview preview = zeb::LastPreview();
  EXPECT_EQ(preview.pagesDrawn, 1u);
  // The preview draws into a memory DC that records its calls, yet with the printer's page size:
  // 4761 - 100 = 4661 and 6816 - 100 = 6716. The lines are searched for one by one, so other
  // records may stand between them.
  const std::vector<std::string> drawn = {"[mem1] Rectangle(100,100,4661,6716)",
                                          "[mem1] TextOutW(200,200,\"Test page\")"};
  for (const std::string& line : drawn)
    EXPECT_NE(std::find(preview.records.begin(), preview.records.end(), line),
              preview.records.end())
        << line;
}

TEST_F(OpenedView, CloseWindowMinimisesTheFrameAndKeepsTheView) {
  view->CloseWindow();
  EXPECT_TRUE(IsIconic(frame));
  EXPECT_TRUE(IsWindow(view->GetHandle()));
  EXPECT_EQ(zeb::OpenViewCount(document.Get()), 1u);
}

// The size grip: a view of 300 x 200 inside a client window of a frame that may be maximised.
class Grip : public neuvane_test::SpikeDocOverHost {
 protected:
  // Builds frame, client and view by hand, without the host. Each window is given to its parent,
  // so only the frame is held by a smart pointer, and creating the frame creates the two children
  // as well, which the check of the view's handle confirms.
  void SetUp() override {
    SpikeDocOverHost::SetUp();
    frame = std::make_unique<TWindow>(nullptr, u"Frame");
    frame->Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    frame->Attr.W = 640;
    frame->Attr.H = 480;
    auto* client = new TWindow(frame.get(), u"Client");
    client->Attr.Style = WS_CHILD | WS_VISIBLE;
    client->Attr.W = 600;
    client->Attr.H = 400;
    view = new TestView(client, nullptr, nullptr, doc->GetHostDocument(), nullptr);
    view->Attr.Style = WS_CHILD | WS_VISIBLE;
    view->Attr.W = 300;
    view->Attr.H = 200;
    ASSERT_TRUE(frame->Create());
    ASSERT_TRUE(view->GetHandle());
  }
  void TearDown() override {
    // The views go before their document, as the host closes them.
    frame.reset();
    SpikeDocOverHost::TearDown();
  }

  // Calls Paint directly on a recording DC and returns the GDI calls as text. The TDC is only a
  // wrapper here: the DC is deleted by hand, after its lines have been copied out.
  std::vector<std::string> Painted() {
    const HDC recording = platform::CreateRecordingDC();
    TDC dc(recording, false);
    TRect all(0, 0, 300, 200);
    view->Paint(dc, false, all);
    std::vector<std::string> lines = platform::RecordedLines(recording);
    DeleteDC(recording);
    return lines;
  }

  std::unique_ptr<TWindow> frame;
  TestView* view = nullptr;  // the client's child, deleted with it
};

TEST_F(Grip, IsDrawnInTheCornerOrFilledFlatUnderAMaximisedFrame) {
  // The grip is a square whose side is the larger of the two scroll bar metrics, set in the bottom
  // right of the 300 by 200 client area. Were the side 17, it would run from (283,183) to
  // (300,200), the last two edges exclusive.
  const int g = std::max(GetSystemMetrics(SM_CYVSCROLL), GetSystemMetrics(SM_CXHSCROLL));
  RECT square{300 - g, 200 - g, 300, 200};
  EXPECT_EQ(view->GripRect(), square);

  // The expected lines come from making the same GDI call on a second recording DC, so the test
  // doesn't depend on how a record is spelt. The check for emptiness keeps two blank recordings
  // from passing as equal.
  const HDC reference = platform::CreateRecordingDC();
  DrawFrameControl(reference, &square, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  const std::vector<std::string> grip = platform::RecordedLines(reference);
  DeleteDC(reference);
  ASSERT_FALSE(grip.empty());
  EXPECT_EQ(Painted(), grip);

  ShowWindow(frame->GetHandle(), SW_SHOWMAXIMIZED);
  ASSERT_TRUE(view->FrameMaximised());
  const HDC flat = platform::CreateRecordingDC();
  FillRect(flat, &square, GetSysColorBrush(COLOR_BTNFACE));
  const std::vector<std::string> fill = platform::RecordedLines(flat);
  DeleteDC(flat);
  EXPECT_EQ(Painted(), fill);
}

TEST_F(Grip, HitTestAnswersBottomRightInsideTheGripOnly) {
  const int g = std::max(GetSystemMetrics(SM_CYVSCROLL), GetSystemMetrics(SM_CXHSCROLL));
  struct Case {
    const char* name;
    bool maximised;
    POINT client;
    LRESULT answer;
  };
  // The square's left and top edges count as inside and its right and bottom ones as outside, so
  // (299,199) is the last pixel that answers HTBOTTOMRIGHT, and one pixel left of or above the
  // square already answers HTCLIENT. Under a maximised frame the same pixel is plain client area.
  const Case kCases[] = {
      {"the grip's corner", false, {300 - g, 200 - g}, HTBOTTOMRIGHT},
      {"the grip's last pixel", false, {299, 199}, HTBOTTOMRIGHT},
      {"left of the grip", false, {300 - g - 1, 199}, HTCLIENT},
      {"above the grip", false, {299, 200 - g - 1}, HTCLIENT},
      {"the middle", false, {150, 100}, HTCLIENT},
      {"the grip, frame maximised", true, {299, 199}, HTCLIENT},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The window state carries over from one case to the next, so each case sets it explicitly,
    // restoring the frame when it is not to be maximised.
    ShowWindow(frame->GetHandle(), c.maximised ? SW_SHOWMAXIMIZED : SW_RESTORE);
    POINT screen = c.client;
    // WM_NCHITTEST carries screen coordinates, while the cases are written in client coordinates.
    ClientToScreen(view->GetHandle(), &screen);
    EXPECT_EQ(SendMessageW(view->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)),
              c.answer);
  }
}

// The seven views, made as their view classes make them.
template <class View>
class Made : public View {
 public:
  using View::EnterViewTable;
  using View::View;
};

TEST_F(OpenedView, TheSevenViewsTakeTheirNamesTextsAndTitles) {
  struct Case {
    std::function<Neuvane::SpikeViewBase*(IHostDocument*)> make;
    Neuvane::ViewKind kind;
    const char16_t* caption;
    const char16_t* title;
    const char16_t* copy;
    const char16_t* print;
  };
  // The argument is a typed null pointer that serves only to deduce the view class and is never
  // dereferenced. The result is a captureless lambda, which lets seven unrelated constructors
  // share one std::function type in the table.
  auto make = [](auto* tag) {
    using View = std::remove_pointer_t<decltype(tag)>;
    return [](IHostDocument* document) -> Neuvane::SpikeViewBase* {
      return new Made<View>(nullptr, nullptr, nullptr, document, nullptr);
    };
  };
  const Case kCases[] = {
      {make((Neuvane::AmplitudeHistogramView*)nullptr), Neuvane::kAmplitudeHistogramKind,
       u"Neuvane Analysis View", u": Amplitude Histogram View", u"Copy Amplitude Histogram View",
       u"Print Amplitude Histogram View..."},
      {make((Neuvane::InterSpikeIntervalView*)nullptr), Neuvane::kInterSpikeIntervalKind,
       u"Neuvane Analysis View", u": Interspike Interval Histogram View",
       u"Copy Interspike Interval Histogram View", u"Print Interspike Interval Histogram View..."},
      {make((Neuvane::RateMeterView*)nullptr), Neuvane::kRateMeterKind, u"Neuvane Analysis View",
       u": Rate Meter View", u"Copy Rate Meter View", u"Print Rate Meter View..."},
      {make((Neuvane::PSTHView*)nullptr), Neuvane::kPsthKind, u"Neuvane Analysis View",
       u": Peristimulus Time Histogram View", u"Copy Peristimulus Time Histogram View",
       u"Print Peristimulus Time Histogram View..."},
      {make((Neuvane::DiscriminatorViewEx*)nullptr), Neuvane::kDiscriminatorKind,
       u"Neuvane DiscriminatorViewEx", u": Neuvane Discriminator View",
       u"Copy Spike Discriminator View", u"Print Spike Discriminator View..."},
      {make((Neuvane::AutoCorrelationView*)nullptr), Neuvane::kAutoCorrelationKind,
       u"Neuvane Analysis View", u": Autocorrelation Histogram View",
       u"Copy Autocorrelation Histogram View", u"Print Autocorrelation Histogram View..."},
      {make((Neuvane::CrossCorrelationView*)nullptr), Neuvane::kCrossCorrelationKind,
       u"Neuvane Analysis View", u": Cross-correlation Histogram View",
       u"Copy Cross-correlation Histogram View", u"Print Cross-correlation Histogram View..."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.title));
    // Made with no parent, view class or host view, so no window exists. The document is found
    // through the host document alone, and the loop owns the object and deletes it.
    Neuvane::SpikeViewBase* made = c.make(view->HostDocument());
    EXPECT_EQ(made->Document(), doc);
    EXPECT_EQ(Neuvane::SpikeDoc::ViewKindOf(made), c.kind);
    EXPECT_EQ(made->GetCaption(), std::u16string(c.caption));
    EXPECT_EQ(made->GetTitle(), c.title);
    EXPECT_EQ(made->GetCopyMenuText(), c.copy);
    EXPECT_EQ(made->GetPrintMenuText(), c.print);
    delete made;
  }
}

TEST_F(OpenedView, AViewThatGoesLeavesItsDocumentsTable) {
  auto* rateMeter =
      new Made<Neuvane::RateMeterView>(nullptr, nullptr, nullptr, view->HostDocument(), nullptr);
  // Made brings this method into public reach, so the view can be entered in the document's table
  // without creating a window.
  rateMeter->EnterViewTable();
  EXPECT_EQ(doc->views[Neuvane::kRateMeterKind].view, rateMeter);
  EXPECT_TRUE(doc->views[Neuvane::kRateMeterKind].registered);
  // Deleted without its window's clean-up: the document must not keep it.
  delete rateMeter;
  // The slot has to be emptied by destruction itself. A pointer left in it would dangle, and the
  // document would go on treating the kind as registered.
  EXPECT_EQ(doc->views[Neuvane::kRateMeterKind].view, nullptr);
  EXPECT_FALSE(doc->views[Neuvane::kRateMeterKind].registered);
}

TEST(PrintMenuText, ASpanishHostReplacesOnlyALeadingPrint) {
  struct Case {
    uint16_t language;
    const char16_t* text;
    const char16_t* shown;
  };
  // Covers both Spanish identifiers, a text that is nothing but the prefix, a leading space that
  // stops it from being a prefix, language 0, which counts as not Spanish, and an empty text,
  // which comes back empty.
  const Case kCases[] = {
      {0x0C0A, u"&Print Rate Meter View...", u"&Imprimir Rate Meter View..."},
      {0x040A, u"&Print", u"&Imprimir"},
      {0x0C0A, u"Print Rate Meter View...", u"Print Rate Meter View..."},
      {0x0C0A, u" &Print", u" &Print"},
      {0x0409, u"&Print Rate Meter View...", u"&Print Rate Meter View..."},
      {0x0000, u"&Print", u"&Print"},
      {0x0C0A, u"", u""},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(Neuvane::PrintMenuTextFor(QMK::String(c.text), c.language), c.shown)
        << platform::Utf16ToUtf8(c.text);
}

}  // namespace
