/*
 * Checks view objects and their class from the host's side, with a fake document and frame site
 * that record what they are asked. TinyViewClass makes view objects; each builds a TinyView window
 * inside the frame on Create and gives it up on Close or Destroy. Reference counts and the static
 * made and deleted counters show who owns what, so the ViewBaseTest fixture resets the counters
 * first and balances them at the end. Later cases walk the interface-id enumerator and, in a
 * separate process, a class that aggregates the framework's helper.
 */
#include "framework/view_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/msg_id.h"
#include "platform/com/com_object.h"
#include "platform/com/library.h"
#include "tests/framework/fake_framework.h"
#include "tests/framework/fake_messages.h"
#include "tests/support/fake_unknown.h"

namespace {

inline constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
inline constexpr GUID kSpikeDocIid = MakeGuid("{3D91EA9D-DC2F-4753-A2F6-BC3BD146A5FA}");
// Differs from kViewCategory in one digit, the 84 against 80 that ends the first group, so a match
// has to compare the whole GUID.
inline constexpr GUID kOtherCategory = MakeGuid("{D6F52E84-B34D-11D3-80C7-005004AD3C53}");
inline constexpr char16_t kFrameClass[] = u"ViewBaseTestFrame";

// A null BSTR gets its own text, so that a call returning no string is not mistaken for one
// returning an empty string.
std::u16string Text(BSTR text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

// The document a view shows: records what its views tell it.
class FakeDocument final : public test_support::FakeUnknown<IHostDocument> {
 public:
  HRESULT GetDocumentSite(IUnknown** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT QueryCloseView(IDocView2* view, VARIANT_BOOL* out) override {
    Record("query-close", view);
    *out = allowClose ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT CloseView(IDocView2* view) override {
    Record("close", view);
    return S_OK;
  }
  HRESULT ActivateView(IDocView2* view) override {
    Record("activate", view);
    return S_OK;
  }

  // The view pointer is kept without a reference, so lastView serves for comparing identity and
  // must not be called through.
  void Record(const char* call, IDocView2* view) {
    calls.push_back(call);
    lastView = view;
  }

  bool allowClose = true;
  std::vector<std::string> calls;
  IDocView2* lastView = nullptr;
};

// The host's frame around one view: a window, and answers to the view's requests.
class FakeFrameSite final : public test_support::FakeUnknown<IFrameSite> {
 public:
  // The window is handed out even when windowAnswer is a failure. That way the failing-site case
  // shows that Create goes by the result code and not by the pointer.
  HRESULT GetFrameWindow(HWND* out) override {
    *out = frame;
    return windowAnswer;
  }
  HRESULT RequestClose(uint32_t flags) override {
    closeRequests.push_back(flags);
    // Runs before the answer is returned, which lets a case call back into the view while its
    // Close is still waiting for the frame.
    if (onClose) onClose();
    return closeAnswer;
  }

  HWND frame = nullptr;
  HRESULT windowAnswer = S_OK;
  HRESULT closeAnswer = S_OK;
  std::vector<uint32_t> closeRequests;
  std::function<void()> onClose;
};

// The smallest view window: an OWL window with an event table, counting its objects.
class TinyView : public TWindow, public ZEBCppEventHandler {
 public:
  TinyView(TWindow* parent, IDocViewClass* viewClass, IDocView2* view, IHostDocument* document,
           TModule* module)
      : TWindow(parent, u"Tiny window", module),
        madeWithClass(viewClass),
        madeWithView(view),
        madeWithDocument(document) {
    // Counted at construction, not at Create, so an object whose window could not be made still
    // has to turn up in deleted.
    ++made;
  }
  ~TinyView() override { ++deleted; }

  // The view and class templates take these statics from the window type: the name answers
  // GetTitle and GetClassName, kViewGuid goes to the class message handler, and the list is what
  // GetRequiredInterfaces walks.
  static const char16_t* GetViewName() { return u"Tiny View"; }
  static constexpr GUID kViewGuid = MakeGuid("{8E0F6C52-3B7A-4D19-A6E4-51C2D9B07F33}");
  static constexpr const GUID* kRequiredInterfaces[] = {&IHostDocument::kIid, &kSpikeDocIid};

  // The switch is static because the view object builds the window itself inside its own Create,
  // leaving a case no instance to set up beforehand.
  bool Create() override { return failCreate ? false : TWindow::Create(); }
  bool CanClose() override { return canClose; }

  static const EventTableEntry kTable[];
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
  }
  void OnCopy() { ++copies; }

  IDocViewClass* madeWithClass;
  IDocView2* madeWithView;
  IHostDocument* madeWithDocument;
  int copies = 0;

  static inline int made = 0;
  static inline int deleted = 0;
  static inline bool failCreate = false;
  static inline bool canClose = true;
};

// One command is known here: 0x80170004 leads to OnCopy. Its neighbour 0x80170005 has no entry,
// which the command case relies on.
const EventTableEntry TinyView::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&TinyView::OnCopy>(FixedMsgIdClass<0x80170004>::GetId),
    EventTableEnd(),
};

using TinyViewObject = ZEBOwlDocView<TinyView>;

class TinyViewClass final : public ZEBOwlDocViewClass<TinyViewObject> {
 public:
  TinyViewClass(TModule* module, const char16_t* description)
      : ZEBOwlDocViewClass(module, &kViewCategory, 1, description) {}
  // Static, since the count is read after the object itself is gone.
  ~TinyViewClass() override { ++destroyed; }
  // The class name answered, when set: a class that names its views otherwise.
  HRESULT GetClassName(BSTR* inOut) override {
    if (!className) return ZEBOwlDocViewClass::GetClassName(inOut);
    return QMK::String(className).Rep()->GetBstr(inOut);
  }
  static inline int destroyed = 0;
  // The fixture does not reset this, so a case that sets it must put null back.
  static inline const char16_t* className = nullptr;
};

// A view object whose concrete class makes no window.
class NoWindowView final : public DocWindowViewBase {
 public:
  using DocWindowViewBase::DocWindowViewBase;
  // Stands for a concrete class that declines; the base's Create must turn this null into E_FAIL
  // and undo what it had prepared.
  TWindow* CreateWindow(TWindow*, TModule*) override { return nullptr; }
};

// A view object without a window part.
class PlainView final : public DocViewBase {
 public:
  PlainView(IDocViewClass* viewClass, IHostDocument* document) : DocViewBase(viewClass, document) {}
  // The base supplies the lookup and the counting under names of its own; a concrete class has to
  // wire the three IUnknown methods to them.
  HRESULT QueryInterface(REFIID iid, void** out) override { return QueryViewInterface(iid, out); }
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }
};

HINSTANCE TestInstance() { return GetModuleHandleW(nullptr); }

void RegisterFrameClass() {
  // The static local runs the registration once per process, because Windows refuses a second
  // registration of the same class name, and each case comes through here.
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = TestInstance();
    windowClass.lpszClassName = kFrameClass;
    return RegisterClassW(&windowClass) != 0;
  }();
  ASSERT_TRUE(registered);
}

class ViewBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The framework has to be in place before the view class is made, as the class already looks
    // for its helper while it is constructed.
    framework_test::SharedFramework();
    RegisterFrameClass();
    frame = CreateWindowExW(0, kFrameClass, u"Frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                            nullptr, nullptr, TestInstance(), nullptr);
    ASSERT_NE(frame, nullptr);
    site.frame = frame;
    TinyView::made = TinyView::deleted = 0;
    TinyView::failCreate = false;
    TinyView::canClose = true;
    TinyViewClass::destroyed = 0;
    viewClass = new TinyViewClass(&module, nullptr);
    // A class object starts with a count of 0. This is the one reference that TearDown expects to
    // find and gives back.
    viewClass->AddRef();
  }

  void TearDown() override {
    // The view goes first because it holds a reference to its class and counts as an open view;
    // the checks below would fail while it lived.
    view.Reset();
    // One case destroys the frame itself, hence the question before destroying it here.
    if (IsWindow(frame)) DestroyWindow(frame);
    uint32_t open = 99;
    viewClass->GetOpenViewCount(0, &open);
    EXPECT_EQ(open, 0u) << "every view object is gone";
    EXPECT_EQ(viewClass->RefCount(), 1) << "only the test holds the class";
    EXPECT_EQ(viewClass->Release(), 0u);
    EXPECT_EQ(TinyViewClass::destroyed, 1);
    EXPECT_EQ(document.refs, 0u);
    EXPECT_EQ(site.refs, 0u);
    EXPECT_EQ(TinyView::made, TinyView::deleted) << "every view window object is freed";
  }

  // A new view object of document, as the host makes it.
  ComPtr<IDocView2> MakeView() {
    ComPtr<IDocView2> made;
    EXPECT_EQ(viewClass->CreateView(nullptr, &document, made.Out()), S_OK);
    return made;
  }
  ComPtr<IClientWindow> Client() const { return view.As<IClientWindow>(); }
  // The cast is unchecked. It holds for views from MakeView, whose class creates TinyViewObject,
  // and not for NoWindowView or PlainView.
  TinyViewObject* Object() const { return static_cast<TinyViewObject*>(view.Get()); }
  std::u16string Title() {
    // The title is an in-out string: the call has to replace the one passed in, and a call that
    // did nothing would show up as "stale".
    BSTR title = SysAllocString(u"stale");
    EXPECT_EQ(view->GetTitle(&title), S_OK);
    std::u16string text = Text(title);
    SysFreeString(title);
    return text;
  }

  // Declared ahead of the other members, so it is destroyed after them; windows and the view class
  // refer to it.
  TModule module{u"ViewBaseTest", TestInstance(), false};
  HWND frame = nullptr;
  FakeDocument document;
  FakeFrameSite site;
  TinyViewClass* viewClass = nullptr;
  ComPtr<IDocView2> view;
};

TEST_F(ViewBaseTest, CreateMakesTheWindowInTheFrameAndASecondCreateKeepsIt) {
  view = MakeView();
  EXPECT_EQ(Title(), u"Tiny View") << "no window yet: the static name";
  HWND made = nullptr;
  ASSERT_EQ(Client()->Create(&site, &made), S_OK);
  ASSERT_TRUE(IsWindow(made));
  EXPECT_EQ(GetParent(made), frame);
  TinyView* window = Object()->View();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetHandle(), made);
  EXPECT_EQ(window->madeWithClass, viewClass);
  EXPECT_EQ(window->madeWithView, view.Get());
  EXPECT_EQ(window->madeWithDocument, &document);
  EXPECT_EQ(Title(), u"Tiny View") << "the class's name of its views, not the caption";
  EXPECT_EQ(window->GetCaption(), std::u16string_view(u"Tiny window"));

  // This second site has a perfectly good window, so the refusal below can only come from the view
  // already having one.
  FakeFrameSite other;
  other.frame = frame;
  // Starts as a real handle so that the null after the refusal is known to come from the call.
  HWND second = frame;
  EXPECT_EQ(Client()->Create(&other, &second), E_FAIL);
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(IsWindow(made));
  EXPECT_EQ(Object()->View(), window);
  EXPECT_EQ(TinyView::made, 1);
  ComPtr<IFrameSite> kept;
  EXPECT_EQ(Client()->GetFrameSite(kept.Out()), S_OK);
  EXPECT_EQ(kept.Get(), &site) << "the first frame site stays";
  EXPECT_EQ(other.refs, 0u);
  kept.Reset();
  EXPECT_EQ(view->Close(0), S_OK);
}

TEST_F(ViewBaseTest, CreateRefusesBadInputWithoutChangingAnything) {
  view = MakeView();
  // A handle that was real and no longer is. It is not null, so Create has to ask Windows whether
  // the window still exists.
  HWND dead = CreateWindowExW(0, kFrameClass, u"Gone", 0, 0, 0, 10, 10, nullptr, nullptr,
                              TestInstance(), nullptr);
  DestroyWindow(dead);
  struct Case {
    const char* name;
    bool withSite;
    bool withOut;
    HWND frameWindow;
    HRESULT windowAnswer;
    HRESULT expected;
  };
  // Missing arguments give E_POINTER, while a frame site that cannot supply a live window gives
  // E_FAIL.
  const Case cases[] = {
      {"no frame site", false, true, frame, S_OK, E_POINTER},
      {"no out place", true, false, frame, S_OK, E_POINTER},
      {"frame site without a window", true, true, nullptr, S_OK, E_FAIL},
      {"frame site failing", true, true, frame, E_UNEXPECTED, E_FAIL},
      {"frame window destroyed", true, true, dead, S_OK, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh site for each case, so a count above 0 at the end means that this very Create kept a
    // reference.
    FakeFrameSite bad;
    bad.frame = c.frameWindow;
    bad.windowAnswer = c.windowAnswer;
    HWND out = frame;
    EXPECT_EQ(Client()->Create(c.withSite ? &bad : nullptr, c.withOut ? &out : nullptr),
              c.expected);
    if (c.withOut) {
      EXPECT_EQ(out, nullptr);
    }
    ComPtr<IFrameSite> kept;
    Client()->GetFrameSite(kept.Out());
    EXPECT_EQ(kept.Get(), nullptr);
    EXPECT_EQ(Object()->View(), nullptr);
    EXPECT_EQ(GetWindowPtr(frame), nullptr) << "no alias wrapper is left on the frame";
    EXPECT_EQ(bad.refs, 0u);
  }
  // All the checks come before a window object is constructed, so five refusals leave the counter
  // at 0.
  EXPECT_EQ(TinyView::made, 0);
  HWND made = nullptr;
  EXPECT_EQ(Client()->Create(&site, &made), S_OK) << "a later good Create still works";
  EXPECT_EQ(view->Close(0), S_OK);
}

TEST_F(ViewBaseTest, AWindowThatCannotBeMadeIsAFailure) {
  view = MakeView();
  TinyView::failCreate = true;
  HWND out = frame;
  EXPECT_EQ(Client()->Create(&site, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  // Unlike bad input, this failure comes after the window object exists. Made and deleted both
  // reach 1, and the alias on the frame and the kept site have to be undone as well.
  EXPECT_EQ(TinyView::made, 1);
  EXPECT_EQ(TinyView::deleted, 1) << "the window object that failed is freed";
  EXPECT_EQ(Object()->View(), nullptr);
  EXPECT_EQ(GetWindowPtr(frame), nullptr);
  ComPtr<IFrameSite> kept;
  Client()->GetFrameSite(kept.Out());
  EXPECT_EQ(kept.Get(), nullptr);

  TinyView::failCreate = false;
  // The failed attempt must leave the view object usable, so the same one is asked again instead
  // of a new one.
  EXPECT_EQ(Client()->Create(&site, &out), S_OK);
  EXPECT_TRUE(IsWindow(out));
  EXPECT_EQ(view->Close(0), S_OK);

  // A concrete view object that makes no window at all.
  NoWindowView* bare = new NoWindowView(viewClass, &document, &module);
  ComPtr<IClientWindow> client(static_cast<IClientWindow*>(bare));
  EXPECT_EQ(client->Create(&site, &out), E_FAIL);
  EXPECT_EQ(GetWindowPtr(frame), nullptr);
}

TEST_F(ViewBaseTest, CloseAsksTheFrameThenDeletesTheWindowAndTellsTheDocumentOnce) {
  view = MakeView();
  HWND made = nullptr;
  ASSERT_EQ(Client()->Create(&site, &made), S_OK);
  EXPECT_EQ(document.refs, 1u);

  // The flags are passed on to the frame unchanged, as the 7 recorded by the site shows.
  EXPECT_EQ(view->Close(7), S_OK);
  EXPECT_EQ(site.closeRequests, std::vector<uint32_t>{7});
  EXPECT_FALSE(IsWindow(made));
  EXPECT_EQ(TinyView::deleted, 1);
  EXPECT_EQ(GetWindowPtr(frame), nullptr) << "the alias wrapper goes with the window";
  EXPECT_EQ(document.calls, std::vector<std::string>{"close"});
  EXPECT_EQ(document.lastView, view.Get());
  EXPECT_EQ(document.refs, 0u) << "the document is let go";
  ComPtr<IHostDocument> shown(&document);
  EXPECT_EQ(view->GetDocument(shown.Out()), S_OK);
  EXPECT_EQ(shown.Get(), nullptr) << "and forgotten";
  EXPECT_EQ(Title(), u"Tiny View") << "the deleted window is not read";

  // A second Close succeeds without effect: the frame is not asked again and the document hears
  // nothing.
  EXPECT_EQ(view->Close(7), S_OK);
  EXPECT_EQ(site.closeRequests.size(), 1u);
  EXPECT_EQ(document.calls.size(), 1u);
  // 0 is VARIANT_FALSE, so the VARIANT_TRUE below must have been written. A closed view has nobody
  // left to ask and therefore agrees.
  VARIANT_BOOL canClose = 0;
  EXPECT_EQ(view->QueryClose(&canClose), S_OK);
  EXPECT_EQ(canClose, VARIANT_TRUE);
  EXPECT_EQ(view->Activate(), S_OK);
  EXPECT_EQ(document.calls.size(), 1u) << "a closed view tells the document nothing more";
}

TEST_F(ViewBaseTest, AFrameThatRefusesStopsTheClose) {
  // Nothing but S_OK lets the close go on. S_FALSE would pass a SUCCEEDED check, yet it stops the
  // close too, and the frame's answer comes back to the caller unchanged.
  const HRESULT answers[] = {S_FALSE, E_FAIL, static_cast<HRESULT>(0x80040005)};
  for (HRESULT answer : answers) {
    SCOPED_TRACE(answer);
    view = MakeView();
    HWND made = nullptr;
    ASSERT_EQ(Client()->Create(&site, &made), S_OK);
    site.closeAnswer = answer;
    EXPECT_EQ(view->Close(1), answer);
    EXPECT_TRUE(IsWindow(made));
    EXPECT_NE(Object()->View(), nullptr);
    EXPECT_TRUE(document.calls.empty());
    site.closeAnswer = S_OK;
    EXPECT_EQ(view->Close(1), S_OK) << "asked again, the frame agrees";
    EXPECT_FALSE(IsWindow(made));
    // The agreed Close has just been recorded; without clearing it, the next round would find
    // calls where it expects none after a refusal.
    document.calls.clear();
    view.Reset();
  }
}

TEST_F(ViewBaseTest, AFrameThatClosesItsViewWhileAskedIsAnsweredAtOnce) {
  view = MakeView();
  HWND made = nullptr;
  ASSERT_EQ(Client()->Create(&site, &made), S_OK);
  // The frame destroys its view from inside the request, as a host frame closing itself does.
  site.onClose = [&] {
    // This Close runs inside the outer one. It must not ask the frame again, or the request would
    // call itself without end; it finishes the whole job instead.
    EXPECT_EQ(view->Close(2), S_OK);
    EXPECT_EQ(Client()->Destroy(), S_OK);
  };
  // When the request returns, the window and document are already gone. The outer Close has to
  // notice that, or it would delete the window twice and report a second "close" to the document.
  EXPECT_EQ(view->Close(2), S_OK);
  EXPECT_EQ(site.closeRequests.size(), 1u);
  EXPECT_EQ(document.calls, std::vector<std::string>{"close"});
  EXPECT_FALSE(IsWindow(made));
}

TEST_F(ViewBaseTest, DocViewBaseCloseLetsGoOfTheDocumentOnce) {
  {
    ComPtr<IDocView2> plain(static_cast<IDocView2*>(new PlainView(viewClass, &document)));
    EXPECT_EQ(document.refs, 1u);
    VARIANT_BOOL canClose = 0;
    // The refusal affects QueryClose alone. Close does not ask the document's permission, so the
    // two calls below succeed regardless.
    document.allowClose = false;
    // Here a refusal is S_OK with VARIANT_FALSE, whereas a view with a window part answers S_FALSE
    // for it, as the next case shows. Callers should read the out value.
    EXPECT_EQ(plain->QueryClose(&canClose), S_OK);
    EXPECT_EQ(canClose, VARIANT_FALSE);
    EXPECT_EQ(plain->Close(0), S_OK);
    EXPECT_EQ(plain->Close(0), S_OK);
    EXPECT_EQ(document.calls, (std::vector<std::string>{"query-close", "close"}));
    EXPECT_EQ(document.refs, 0u);
    ComPtr<IHostDocument> shown(&document);
    EXPECT_EQ(plain->GetDocument(shown.Out()), S_OK);
    EXPECT_EQ(shown.Get(), nullptr);
  }
  EXPECT_EQ(document.refs, 0u);
}

TEST_F(ViewBaseTest, QueryCloseAsksTheWindowThenTheDocument) {
  struct Case {
    const char* name;
    bool withWindow;
    bool windowAgrees;
    bool documentAgrees;
    HRESULT expected;
    VARIANT_BOOL answer;
    bool documentAsked;
  };
  // The window is asked first and its refusal ends the matter, so the document is not troubled in
  // that case. Without a window the document alone decides.
  const Case cases[] = {
      {"both agree", true, true, true, S_OK, VARIANT_TRUE, true},
      {"the window refuses", true, false, true, S_FALSE, VARIANT_FALSE, false},
      {"the document refuses", true, true, false, S_FALSE, VARIANT_FALSE, true},
      {"no window: the document agrees", false, true, true, S_OK, VARIANT_TRUE, true},
      {"no window: the document refuses", false, true, false, S_FALSE, VARIANT_FALSE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = MakeView();
    HWND made = nullptr;
    if (c.withWindow) {
      ASSERT_EQ(Client()->Create(&site, &made), S_OK);
    }
    TinyView::canClose = c.windowAgrees;
    document.allowClose = c.documentAgrees;
    document.calls.clear();
    // 7 is neither of the two valid answers, so an unwritten value fails the comparison.
    VARIANT_BOOL answer = 7;
    EXPECT_EQ(view->QueryClose(&answer), c.expected);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(!document.calls.empty(), c.documentAsked);
    EXPECT_EQ(view->QueryClose(nullptr), E_POINTER);
    TinyView::canClose = true;
    // Two of the cases leave the document refusing, and Close succeeds all the same: it does not
    // repeat the QueryClose question, which is up to the caller.
    EXPECT_EQ(view->Close(0), S_OK);
    document.calls.clear();
    // Dropping the closed view before the next round gives each case a new object, since a closed
    // one has forgotten its document.
    view.Reset();
  }
}

TEST_F(ViewBaseTest, ViewIdPacksTheHighPartOverTheLowWord) {
  view = MakeView();
  // Wider than 16 bits on purpose. The getter returns all of 0x12345, but the packed id takes just
  // its low word: 2 << 16 is 0x20000, and with 0x2345 that makes 0x00022345.
  EXPECT_EQ(view->SetIdLow(0x12345), S_OK);
  EXPECT_EQ(view->SetIdHigh(2), S_OK);
  uint32_t part = 0;
  EXPECT_EQ(view->GetIdLow(&part), S_OK);
  EXPECT_EQ(part, 0x12345u);
  EXPECT_EQ(view->GetIdHigh(&part), S_OK);
  EXPECT_EQ(part, 2u);
  ZEBViewId id{};
  EXPECT_EQ(view->GetViewId(&id), S_OK);
  EXPECT_EQ(id.instance, 0x00022345u);
  uint32_t typeId = 0;
  // The low word is the 1 that TinyViewClass passes to its base. Both this value and the view's
  // own typeId must come from the same class.
  EXPECT_EQ(viewClass->GetTypeId(&typeId), S_OK);
  EXPECT_EQ(id.typeId, typeId);
  EXPECT_EQ(typeId & 0xFFFFu, 1u) << "index 1 of the view's class number";
  EXPECT_NE(typeId >> 16, 0u);
  EXPECT_EQ(view->GetViewId(nullptr), E_POINTER);

  ComPtr<IDocViewClass> owner;
  EXPECT_EQ(view->GetViewClass(owner.Out()), S_OK);
  EXPECT_EQ(owner.Get(), viewClass);
  // Null is accepted here and for GetDocument, in contrast to GetViewId above, which answers
  // E_POINTER.
  EXPECT_EQ(view->GetViewClass(nullptr), S_OK);
  EXPECT_EQ(view->GetDocument(nullptr), S_OK);
}

TEST_F(ViewBaseTest, ViewObjectInterfaceMap) {
  view = MakeView();
  void* primary = nullptr;
  // COM requires IUnknown to give the same pointer each time it is asked for. In this object it is
  // the IClientWindow one, so that address is the reference for the loop below.
  ASSERT_EQ(view->QueryInterface(IClientWindow::kIid, &primary), S_OK);
  // Released at once: the address is kept for comparison and not called through afterwards.
  static_cast<IUnknown*>(primary)->Release();
  for (const IID& iid : {IUnknown::kIid, IClientWindow::kIid}) {
    void* out = nullptr;
    EXPECT_EQ(view->QueryInterface(iid, &out), S_OK);
    EXPECT_EQ(out, primary);
    static_cast<IUnknown*>(out)->Release();
  }
  for (const IID& iid : {IView::kIid, IDocView::kIid, IDocView2::kIid}) {
    void* out = nullptr;
    EXPECT_EQ(view->QueryInterface(iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(view.Get())) << "the three view IIDs share a pointer";
    static_cast<IUnknown*>(out)->Release();
  }
  // Which address these interfaces have is left open; they need only be answered and be
  // releasable.
  for (const IID& iid : {IObserver::kIid, IZEBCommandHandler::kIid, IMessageHandler::kIid}) {
    void* out = nullptr;
    EXPECT_EQ(view->QueryInterface(iid, &out), S_OK);
    ASSERT_NE(out, nullptr);
    static_cast<IUnknown*>(out)->Release();
  }
  void* out = &out;
  EXPECT_EQ(view->QueryInterface(IHostDocument::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Back to the fixture's single reference, which shows that each successful query added exactly
  // the one that was released.
  EXPECT_EQ(Object()->RefCount(), 1);
}

TEST_F(ViewBaseTest, HostCommandsReachTheWindowWhileItExists) {
  view = MakeView();
  ComPtr<IZEBCommandHandler> commands = view.As<IZEBCommandHandler>();
  ASSERT_TRUE(commands);
  HWND made = nullptr;
  ASSERT_EQ(Client()->Create(&site, &made), S_OK);
  EXPECT_EQ(commands->ExecuteCommand(0x80170004), S_OK);
  // Not in TinyView's table, so S_FALSE reports that the window did not handle it.
  EXPECT_EQ(commands->ExecuteCommand(0x80170005), S_FALSE);
  EXPECT_EQ(Object()->View()->copies, 1);
  EXPECT_EQ(view->Close(0), S_OK);
  EXPECT_EQ(commands->ExecuteCommand(0x80170004), S_OK) << "swallowed once the window is gone";
}

TEST_F(ViewBaseTest, AWindowDeletedByItsOwlParentIsNeverTouchedAgain) {
  // The frame is an OWL window of the host's: it owns the view window as its child object.
  TWindow* hostFrame = new TWindow(static_cast<TWindow*>(nullptr), u"Host frame", &module);
  // With a TWindow of its own behind the handle, the frame needs no alias wrapper: the view window
  // becomes a real child object, and this parent deletes it.
  ASSERT_TRUE(hostFrame->Create());
  // The view is a fixture member and outlives this local site, so it must be done with the site
  // before the test body ends.
  FakeFrameSite owlSite;
  owlSite.frame = hostFrame->GetHandle();
  view = MakeView();
  HWND made = nullptr;
  ASSERT_EQ(Client()->Create(&owlSite, &made), S_OK);
  EXPECT_EQ(TinyView::made, 1);

  // Deleting the parent deletes the TinyView while the view object still refers to it. The view
  // has to forget the window at that moment, or the calls below would use freed memory.
  delete hostFrame;
  EXPECT_EQ(TinyView::deleted, 1) << "the parent deleted its child";
  EXPECT_EQ(Object()->View(), nullptr);
  EXPECT_EQ(Title(), u"Tiny View");
  VARIANT_BOOL canClose = 0;
  // With the window gone, the question goes straight to the document, which is why the recorded
  // calls start with "query-close".
  EXPECT_EQ(view->QueryClose(&canClose), S_OK);
  EXPECT_EQ(view->Close(0), S_OK);
  EXPECT_EQ(TinyView::deleted, 1) << "not deleted twice";
  EXPECT_EQ(document.calls, (std::vector<std::string>{"query-close", "close"}));
}

TEST_F(ViewBaseTest, DestroyLeavesAWindowOfAnOwlParentToThatParent) {
  TWindow* hostFrame = new TWindow(static_cast<TWindow*>(nullptr), u"Host frame", &module);
  ASSERT_TRUE(hostFrame->Create());
  FakeFrameSite owlSite;
  owlSite.frame = hostFrame->GetHandle();
  view = MakeView();
  HWND made = nullptr;
  ASSERT_EQ(Client()->Create(&owlSite, &made), S_OK);
  // Under an OWL parent Destroy merely lets go: the window stays alive and belongs to the frame,
  // while the view drops both its window and its frame site.
  EXPECT_EQ(Client()->Destroy(), S_OK);
  EXPECT_EQ(TinyView::deleted, 0);
  EXPECT_TRUE(IsWindow(made));
  EXPECT_EQ(Object()->View(), nullptr);
  ComPtr<IFrameSite> kept;
  Client()->GetFrameSite(kept.Out());
  EXPECT_EQ(kept.Get(), nullptr);
  EXPECT_EQ(view->Close(0), S_OK);

  // Closed inside a live OWL frame, the window leaves its parent's children.
  view = MakeView();
  ASSERT_EQ(Client()->Create(&owlSite, &made), S_OK);
  // The window abandoned by the first view is still a child, so the second makes two. Close
  // removes and deletes the second, and deleting the frame takes the first, which brings deleted
  // from 0 to 1 to 2.
  EXPECT_EQ(hostFrame->NumChildren(), 2u);
  EXPECT_EQ(view->Close(0), S_OK);
  EXPECT_EQ(TinyView::deleted, 1);
  EXPECT_EQ(hostFrame->NumChildren(), 1u);
  delete hostFrame;
  EXPECT_EQ(TinyView::deleted, 2);
}

TEST_F(ViewBaseTest, DestroyDeletesTheWindowInsideItsAliasAndAllowsANewOne) {
  view = MakeView();
  HWND made = nullptr;
  ASSERT_EQ(Client()->Create(&site, &made), S_OK);
  EXPECT_NE(GetWindowPtr(frame), nullptr) << "the frame is wrapped while the view lives in it";
  // The fixture's frame is a plain window, wrapped in an alias for the view's sake. No host object
  // owns the TinyView here, so Destroy deletes it together with the alias but leaves the frame's
  // own window alone.
  EXPECT_EQ(Client()->Destroy(), S_OK);
  EXPECT_EQ(TinyView::deleted, 1);
  EXPECT_FALSE(IsWindow(made));
  EXPECT_EQ(GetWindowPtr(frame), nullptr);
  EXPECT_TRUE(IsWindow(frame));
  // Destroy, unlike Close, leaves the view open with its document, so it can be given a window
  // again.
  ASSERT_EQ(Client()->Create(&site, &made), S_OK);
  EXPECT_TRUE(IsWindow(made));
  EXPECT_EQ(view->Close(0), S_OK);
  EXPECT_EQ(TinyView::deleted, 2);
}

TEST_F(ViewBaseTest, AFrameWindowDestroyedFirstLeavesNothingBehind) {
  view = MakeView();
  HWND made = nullptr;
  ASSERT_EQ(Client()->Create(&site, &made), S_OK);
  // Windows destroys child windows along with their parent, so the view's handle dies without the
  // view having been asked.
  DestroyWindow(frame);
  EXPECT_FALSE(IsWindow(made));
  EXPECT_EQ(Object()->View(), nullptr);
  EXPECT_EQ(Title(), u"Tiny View");
  EXPECT_EQ(view->Close(0), S_OK);
  EXPECT_EQ(TinyView::deleted, 1) << "the window object goes with its alias parent";
}

TEST_F(ViewBaseTest, AViewWindowDestroyedUnderItsObjectCanBeMadeAgain) {
  view = MakeView();
  HWND made = nullptr;
  ASSERT_EQ(Client()->Create(&site, &made), S_OK);
  // This ends the window but not the C++ object behind it. View() already answers null, yet the
  // object still waits to be freed by the next Create or by Close.
  DestroyWindow(made);
  EXPECT_EQ(Object()->View(), nullptr);
  HWND again = nullptr;
  ASSERT_EQ(Client()->Create(&site, &again), S_OK);
  // The count moves while the new window is being made, so each Create has to clear up what the
  // previous one left.
  EXPECT_EQ(TinyView::deleted, 1) << "the object left behind is freed";
  EXPECT_EQ(GetParent(again), frame);
  // The name is taken from the class as each window is made.
  TinyViewClass::className = u"Tiny class name";
  DestroyWindow(again);
  ASSERT_EQ(Client()->Create(&site, &again), S_OK);
  // Put back before the title is read. The view must have stored the name when its window was
  // made, because asking the class now would give "Tiny View".
  TinyViewClass::className = nullptr;
  EXPECT_EQ(Title(), u"Tiny class name");
  EXPECT_EQ(view->Close(0), S_OK);
  // Three windows were made in this case: the second and third Create each freed the one before,
  // and Close freed the last.
  EXPECT_EQ(TinyView::deleted, 3);
}

TEST_F(ViewBaseTest, ViewClassCountsItsViewObjects) {
  uint32_t open = 99;
  EXPECT_EQ(viewClass->GetOpenViewCount(0, &open), S_OK);
  EXPECT_EQ(open, 0u);
  ComPtr<IDocView2> first = MakeView();
  ComPtr<IDocView2> second = MakeView();
  viewClass->GetOpenViewCount(0, &open);
  EXPECT_EQ(open, 2u);
  HWND made = nullptr;
  ASSERT_EQ(first.As<IClientWindow>()->Create(&site, &made), S_OK);
  EXPECT_EQ(first->Close(0), S_OK);
  viewClass->GetOpenViewCount(0, &open);
  // The count follows the life of the view objects. Close ends the window and the tie to the
  // document, but the object stays counted until its last reference goes.
  EXPECT_EQ(open, 2u) << "closed is not gone";
  first.Reset();
  viewClass->GetOpenViewCount(0, &open);
  EXPECT_EQ(open, 1u);
  // This one never had a window and was never closed. Dropping it must still release the document,
  // as TearDown checks.
  second.Reset();
  viewClass->GetOpenViewCount(0, &open);
  EXPECT_EQ(open, 0u);
  EXPECT_EQ(viewClass->GetOpenViewCount(0, nullptr), E_POINTER);
  EXPECT_EQ(viewClass->CreateView(nullptr, &document, nullptr), E_POINTER);
}

TEST_F(ViewBaseTest, ViewClassNamesCategoryAndValues) {
  struct Case {
    const char16_t* description;
    const char16_t* name;
  };
  const Case cases[] = {
      {nullptr, u"Tiny View"}, {u"", u"Tiny View"}, {u"Shown Name", u"Shown Name"}};
  for (const Case& c : cases) {
    // A null or empty description falls back to the view's own name. GetClassName ignores the
    // description altogether and answers "Tiny View" in all three cases.
    TinyViewClass* named = new TinyViewClass(&module, c.description);
    named->AddRef();
    BSTR text = SysAllocString(u"stale");  // freed by the call
    EXPECT_EQ(named->GetName(&text), S_OK);
    EXPECT_EQ(Text(text), c.name);
    // The string from GetName is passed in again and replaced by this call, so a single
    // SysFreeString at the end is enough.
    EXPECT_EQ(named->GetClassName(&text), S_OK);
    EXPECT_EQ(Text(text), u"Tiny View");
    SysFreeString(text);
    EXPECT_EQ(named->GetName(nullptr), E_POINTER);
    named->Release();
  }
  // The three classes released in the loop were counted too, while TearDown expects exactly one
  // destruction, that of the fixture's class.
  TinyViewClass::destroyed = 0;

  // The same value at another address: IsCategory has to compare contents and not pointers.
  const GUID copy = kViewCategory;
  struct CategoryCase {
    const GUID* category;
    HRESULT expected;
  };
  const CategoryCase categories[] = {
      {&kViewCategory, S_OK}, {&copy, S_OK}, {&kOtherCategory, S_FALSE}, {nullptr, S_FALSE}};
  for (const CategoryCase& c : categories) EXPECT_EQ(viewClass->IsCategory(c.category), c.expected);
  const GUID* category = nullptr;
  EXPECT_EQ(viewClass->GetCategory(&category), S_OK);
  // The very pointer given to the constructor comes back, not a copy, so a category must live as
  // long as the classes that use it.
  EXPECT_EQ(category, &kViewCategory);
  uint32_t value = 0;
  EXPECT_EQ(viewClass->GetValue(&value), S_OK);
  EXPECT_EQ(value, 1u);
  HINSTANCE instance = nullptr;
  EXPECT_EQ(viewClass->GetModuleInstance(&instance), S_OK);
  EXPECT_EQ(instance, TestInstance());
  // Without the framework's helper the class answers only its own interfaces.
  EXPECT_EQ(viewClass->ViewClassHelper(), nullptr);
  void* out = &out;
  EXPECT_EQ(viewClass->QueryInterface(IHostViewClass::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Connect depends on the helper's host interface, and with no helper aggregated that interface
  // cannot be found. The failed attempt must not leave a reference behind.
  EXPECT_EQ(viewClass->Connect(), E_NOINTERFACE);
  EXPECT_EQ(viewClass->RefCount(), 1);
}

TEST_F(ViewBaseTest, RequiredInterfacesAreTheViewsList) {
  ComPtr<IEnumInterface> list;
  ASSERT_EQ(viewClass->GetRequiredInterfaces(list.Out()), S_OK);
  // Room for one more than the list holds: Next delivers two, reports 2 in fetched and answers
  // S_FALSE because three were asked for.
  const GUID* ids[3] = {};
  uint32_t fetched = 9;
  EXPECT_EQ(list->Next(3, ids, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(*ids[0], IHostDocument::kIid);
  EXPECT_EQ(*ids[1], kSpikeDocIid);
}

TEST_F(ViewBaseTest, ConnectMessagesKeepsOneClassHandler) {
  using Handler = framework_test::FakeClassHandler;
  Handler first, second;
  Handler* next = &first;
  const GUID* guid = nullptr;
  IUnknown* classObject = nullptr;
  framework_test::SharedFramework().classObjects.createClassHandler =
      [&](const GUID* g, IZEBCommandHandler*, IUnknown* object, IClassMessageHandler** out) {
        guid = g;
        classObject = object;
        *out = next;
        // The reference that goes with the returned pointer. The count of 1 checked below is
        // therefore the view class's own hold.
        next->AddRef();
        return S_OK;
      };
  EXPECT_EQ(viewClass->ConnectMessages(nullptr), S_OK);
  ASSERT_NE(guid, nullptr);
  EXPECT_EQ(*guid, TinyView::kViewGuid);
  // The cast names IDocViewClass on the way to say which IUnknown of the class is meant; that is
  // the pointer identity checks rely on.
  EXPECT_EQ(classObject, static_cast<IUnknown*>(static_cast<IDocViewClass*>(viewClass)));
  EXPECT_EQ(first.refs, 1u);
  // Connecting again must swap handlers: take the new one and release the old, leaving the counts
  // at 0 and 1.
  next = &second;
  EXPECT_EQ(viewClass->ConnectMessages(nullptr), S_OK);
  EXPECT_EQ(first.refs, 0u) << "the handler held before is let go";
  EXPECT_EQ(second.refs, 1u);
  // Both handlers are locals of this test body, while the class lives on until TearDown. It has to
  // let go here, or it would later release an object that no longer exists.
  viewClass->ClassHandler().handler.Reset();
  framework_test::SharedFramework();
}

// ---- the interface-id enumerator ----

const GUID kA = MakeGuid("{00000001-0000-0000-0000-000000000000}");
const GUID kB = MakeGuid("{00000002-0000-0000-0000-000000000000}");
const GUID kC = MakeGuid("{00000003-0000-0000-0000-000000000000}");
// The enumerator hands out the addresses held here and makes no copies of the GUIDs, so the cases
// below compare pointers.
const GUID* const kIds[] = {&kA, &kB, &kC};

class InterfaceEnumeratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Compared as a difference, since other objects in the process may hold the module as well.
    liveBefore = platform::ComModule::LockCount();
    ASSERT_EQ(CreateInterfaceEnumerator(kIds, 3, list.Out()), S_OK);
    EXPECT_EQ(platform::ComModule::LockCount(), liveBefore + 1) << "counts in the module";
  }
  void TearDown() override {
    list.Reset();
    EXPECT_EQ(platform::ComModule::LockCount(), liveBefore);
  }
  ULONG liveBefore = 0;
  ComPtr<IEnumInterface> list;
};

TEST_F(InterfaceEnumeratorTest, NextCopiesFromTheCursor) {
  struct Step {
    uint32_t count;
    bool withFetched;
    HRESULT expected;
    std::vector<const GUID*> ids;
  };
  // All steps use one enumerator, each going on from the cursor the last one left. The refused
  // first step must not move it, so the second still gets kA; asking for 0 changes nothing; asking
  // for 5 then finds just kB and kC, and the cursor stays at the end.
  const Step steps[] = {
      {2, false, E_POINTER, {}},           // several need a place for the number
      {1, false, S_OK, {&kA}},             // one does not
      {0, true, S_OK, {}},
      {5, true, S_FALSE, {&kB, &kC}},      // fewer than asked
      {1, true, S_FALSE, {}},              // at the end
      {1, false, S_FALSE, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.count);
    const GUID* out[5] = {};
    // Starts at a number no step returns, so that a 0 in fetched is known to have been written,
    // also at the end of the list.
    uint32_t fetched = 99;
    EXPECT_EQ(list->Next(s.count, out, s.withFetched ? &fetched : nullptr), s.expected);
    if (s.withFetched) {
      EXPECT_EQ(fetched, s.ids.size());
    }
    for (size_t i = 0; i < s.ids.size(); ++i) EXPECT_EQ(out[i], s.ids[i]);
  }
  EXPECT_EQ(list->Next(1, nullptr, nullptr), E_POINTER);
}

TEST_F(InterfaceEnumeratorTest, SkipStopsAtTheEndAndResetStartsAgain) {
  EXPECT_EQ(list->Skip(2), S_OK);
  const GUID* out = nullptr;
  EXPECT_EQ(list->Next(1, &out, nullptr), S_OK);
  EXPECT_EQ(out, &kC);
  EXPECT_EQ(list->Reset(), S_OK);
  // Far more than the three entries there are: the cursor stops at the end and does not run past
  // it or wrap round, and the Next that follows finds nothing.
  EXPECT_EQ(list->Skip(0xFFFFFFFFu), S_FALSE);
  EXPECT_EQ(list->Next(1, &out, nullptr), S_FALSE);
  // Skipping nothing succeeds even at the end, because no entry was missing; skipping one from
  // there answers S_FALSE.
  EXPECT_EQ(list->Skip(0), S_OK);
  EXPECT_EQ(list->Skip(1), S_FALSE);
  EXPECT_EQ(list->Reset(), S_OK);
  EXPECT_EQ(list->Next(1, &out, nullptr), S_OK);
  EXPECT_EQ(out, &kA);
}

TEST_F(InterfaceEnumeratorTest, ACloneKeepsTheCursorAndOutlivesTheOriginal) {
  // Moves the cursor to 1, so that a clone which began afresh would be told apart by returning kA
  // first.
  EXPECT_EQ(list->Skip(1), S_OK);
  EXPECT_EQ(list->Clone(nullptr), E_POINTER);
  ComPtr<IEnumInterface> clone;
  ASSERT_EQ(list->Clone(clone.Out()), S_OK);
  ComPtr<IEnumInterface> asked = clone.As<IEnumInterface>();
  EXPECT_EQ(asked.Get(), clone.Get());
  asked.Reset();
  list.Reset();  // the clone keeps what it needs
  const GUID* out[3] = {};
  uint32_t fetched = 0;
  EXPECT_EQ(clone->Next(3, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(out[0], &kB);
  EXPECT_EQ(out[1], &kC);
  ComPtr<IEnumInterface> second;
  ASSERT_EQ(clone->Clone(second.Out()), S_OK);
  EXPECT_EQ(second->Next(1, out, nullptr), S_FALSE) << "a clone of a clone is at its end too";
  // Reset goes to the start of the list and not to the place where the clone was made, hence kA
  // next.
  EXPECT_EQ(clone->Reset(), S_OK);
  EXPECT_EQ(clone->Next(1, out, nullptr), S_OK);
  EXPECT_EQ(out[0], &kA);
}

TEST(CreateInterfaceEnumerator, RefusesWhatItCannotWalk) {
  ComPtr<IEnumInterface> list;
  EXPECT_EQ(CreateInterfaceEnumerator(kIds, 3, nullptr), E_POINTER);
  EXPECT_EQ(CreateInterfaceEnumerator(nullptr, 2, list.Out()), E_POINTER);
  EXPECT_EQ(list.Get(), nullptr);
  // A null array is acceptable when the count is 0. The result is a real enumerator that is at its
  // end from the start.
  ASSERT_EQ(CreateInterfaceEnumerator(nullptr, 0, list.Out()), S_OK);
  const GUID* out = nullptr;
  EXPECT_EQ(list->Next(1, &out, nullptr), S_FALSE);
}

// ---- the view class with the framework's helper ----

// The framework's view-class helper: aggregated in the view class, answering the host's side
// of a view class and a command handler.
class FakeViewClassHelper final
    : public platform::ComObject<FakeViewClassHelper, IHostViewClass, IZEBCommandHandler> {
 public:
  // The test has no other way to reach an object made inside the view class, so the helper
  // publishes itself here and clears the pointer when it dies. This works for one helper at a
  // time.
  explicit FakeViewClassHelper(IUnknown* outer) : ComObject(outer) { last = this; }
  ~FakeViewClassHelper() override { last = nullptr; }

  HRESULT OnViewActivated(IDocView2* view) override {
    activated.push_back(view);
    return S_OK;
  }
  HRESULT OnClassConnected() override {
    ++connected;
    return S_OK;
  }
  HRESULT ExecuteCommand(uint32_t) override { return S_FALSE; }
  HRESULT UpdateCommandUI(uint32_t, ICommandUI*) override { return S_FALSE; }
  HRESULT HandleCommand(uint32_t, uint32_t, void*, uint64_t) override { return S_FALSE; }

  IUnknown* OuterObject() const { return Outer(); }

  std::vector<IDocView2*> activated;
  int connected = 0;
  static inline FakeViewClassHelper* last = nullptr;
};

class FakeHelperFactory final : public test_support::FakeUnknown<IViewClassHelper> {
 public:
  HRESULT GetTypeId(uint32_t* out) override {
    *out = kTypeId;
    return S_OK;
  }
  HRESULT GetCategory(const GUID** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT GetName(BSTR* out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT IsCategory(const GUID*) override { return S_FALSE; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    // Counted before the arguments are checked, so a refused request shows up as well.
    ++made;
    *out = nullptr;
    // COM lets an aggregated object be asked for nothing but IUnknown at creation, since the outer
    // object needs the inner one's own IUnknown. This factory also refuses to work without an
    // outer object.
    if (iid != IID_IUnknown || !outer) return CLASS_E_NOAGGREGATION;
    *out = FakeViewClassHelper::CreateAggregated(outer);
    return S_OK;
  }
  int made = 0;
};

// The framework with the view-class helper: everything else is a FakeFramework's.
class HelperFramework final : public test_support::FakeUnknown<IZEBObjectFactory> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // The object's own interface comes first. If services were asked first, it could answer the
    // factory interface itself, and GetClassObject below would be bypassed along with the helper
    // factory.
    if (QueryListedInterface(iid, out) == S_OK) return S_OK;
    return services.QueryInterface(iid, out);
  }
  HRESULT CreateObject(IUnknown* outer, uint32_t typeId, REFIID iid, void** out) override {
    return services.CreateObject(outer, typeId, iid, out);
  }
  HRESULT GetClassObject(uint32_t typeId, REFIID iid, void** out) override {
    // The helper's type id is the single one diverted; other ids get the ordinary fake's answer,
    // so the rest of the framework behaves as in the cases above.
    if (typeId == IViewClassHelper::kTypeId) return helpers.QueryInterface(iid, out);
    return services.GetClassObject(typeId, iid, out);
  }
  HRESULT RegisterClassObject(IZEBClassObject* object) override {
    return services.RegisterClassObject(object);
  }

  framework_test::FakeFramework services;
  FakeHelperFactory helpers;
};

// In a process of its own: the framework accessors keep the first framework they find.
TEST(ViewClassWithHelper, AggregatesTheHelperAndConnectsThroughIt) {
  framework_test::RunInFreshProcess([] {
    // Static, because the framework accessors hold on to what they find and may use it after this
    // body has returned.
    static HelperFramework framework;
    DWORD cookie = 0;
    // Registration has to come before the view class is made: its constructor already looks up the
    // framework to get the helper.
    ASSERT_EQ(CoRegisterClassObject(CLSID_ZEBFrameWork, static_cast<IZEBObjectFactory*>(&framework),
                                    CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    const ULONG liveBefore = platform::ComModule::LockCount();
    TModule module{u"ViewBaseTest", TestInstance(), false};
    TinyViewClass::destroyed = 0;
    auto* viewClass = new TinyViewClass(&module, u"Shown");
    // The helper has been aggregated by now and the count is still 0. A reference from the helper
    // to its outer object would form a cycle and keep both alive for good.
    EXPECT_EQ(viewClass->RefCount(), 0) << "made without a reference";
    EXPECT_EQ(framework.helpers.made, 1);
    EXPECT_EQ(framework.helpers.refs, 0u) << "the helper factory is let go";
    ASSERT_NE(FakeViewClassHelper::last, nullptr);
    EXPECT_EQ(FakeViewClassHelper::last->OuterObject(),
              static_cast<IUnknown*>(static_cast<IDocViewClass*>(viewClass)));
    viewClass->AddRef();

    // Interfaces of the helper, through the class, count on the class.
    ComPtr<IHostViewClass> host;
    // The helper implements this interface but delegates its counting, so the reference lands on
    // the view class: 1 becomes 2, and falls back when host is reset.
    ASSERT_EQ(viewClass->QueryInterface(IHostViewClass::kIid, host.OutVoid()), S_OK);
    EXPECT_EQ(viewClass->RefCount(), 2);
    // Asking the helper's interface for one of the class's own must lead back to the class, so
    // that callers see both as one object.
    ComPtr<IDocViewClass> back = host.As<IDocViewClass>();
    EXPECT_EQ(back.Get(), viewClass);
    back.Reset();
    host.Reset();
    EXPECT_EQ(viewClass->RefCount(), 1);
    void* out = &out;
    EXPECT_EQ(viewClass->QueryInterface(IEnumInterface::kIid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    // Connect: the helper first, then the class message handler with the helper's commands.
    IZEBCommandHandler* connectedWith = nullptr;
    framework.services.classObjects.createClassHandler =
        [&](const GUID*, IZEBCommandHandler* handler, IUnknown*, IClassMessageHandler** made) {
          connectedWith = handler;
          *made = nullptr;
          return E_FAIL;
        };
    // The fake above refuses to make a class handler, and Connect still answers S_OK: the helper's
    // connection decides the result, not the message handler.
    EXPECT_EQ(viewClass->Connect(), S_OK);
    EXPECT_EQ(FakeViewClassHelper::last->connected, 1);
    EXPECT_EQ(connectedWith, static_cast<IZEBCommandHandler*>(FakeViewClassHelper::last));
    EXPECT_EQ(viewClass->RefCount(), 1) << "what Connect asked for is let go";

    // A view's activation reaches the helper and then the document.
    FakeDocument document;
    {
      // The view lives in a block of its own so that it is gone before the document's count and
      // the last Release of the class are checked.
      ComPtr<IDocView2> view;
      ASSERT_EQ(viewClass->CreateView(nullptr, &document, view.Out()), S_OK);
      EXPECT_EQ(view->Activate(), S_OK);
      // Activation goes through the view's class to the helper, which must receive this same view,
      // before the document hears of it.
      EXPECT_EQ(FakeViewClassHelper::last->activated, std::vector<IDocView2*>{view.Get()});
      EXPECT_EQ(document.calls, std::vector<std::string>{"activate"});
      EXPECT_EQ(viewClass->RefCount(), 2) << "the view holds its class";
      EXPECT_EQ(view->Close(0), S_OK);
    }
    EXPECT_EQ(document.refs, 0u);
    // The last reference. Destroying the class takes the helper with it, and the module's lock
    // count must return to where it stood before either was made.
    EXPECT_EQ(viewClass->Release(), 0u);
    EXPECT_EQ(TinyViewClass::destroyed, 1);
    EXPECT_EQ(FakeViewClassHelper::last, nullptr) << "the helper goes with its class";
    EXPECT_EQ(platform::ComModule::LockCount(), liveBefore);
  });
}

}  // namespace
