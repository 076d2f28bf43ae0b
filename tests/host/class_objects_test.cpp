// The module's document and view class objects as the host meets them in the loaded module
// (libneuvane.so): what each of the eight answers (type id, category, names, instance, flags,
// the interfaces a view needs of a document), one analysis document per CreateDocument, and
// every view made through its class, with and without its window, counted open and closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/cli/module_session.h"
#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "platform/com/library.h"
#include "platform/win32/window.h"
#include "sdk/zeb_document.h"
#include "sdk/zeb_view.h"

namespace {

// Serves twice: as the family behind the document's type id and as the persist class id the
// document class must answer.
constexpr GUID kSpikeDocGuid = MakeGuid("{780DCD04-4213-447A-B105-865C6F0A2418}");
constexpr GUID kDocumentCategory = MakeGuid("{D6F52E84-B34D-11D3-80C7-005004AD3C53}");
constexpr GUID kViewCategory = MakeGuid("{D6F52E80-B34D-11D3-80C7-005004AD3C53}");
// Expected as the second interface a view class requires, and queried on each analysis document
// the document class makes.
constexpr IID kSpikeDocInterface = MakeGuid("{3D91EA9D-DC2F-4753-A2F6-BC3BD146A5FA}");

// What one class object is expected to answer. The tests compare the address in category, not its
// value, to tell the document row from the view rows, so it must point at one of the two category
// constants above.
struct ClassRow {
  const char* what;
  GUID guid;         // the family of the type id
  uint16_t index;    // of the type id
  const GUID* category;
  // Kept apart from className because the two can differ: the discriminator's texts are one letter
  // apart, so neither may be derived from the other.
  const char16_t* name;       // GetName
  const char16_t* className;  // the view's class name, or the document's type name
  const char16_t* window;     // the view window's class name (null: not checked)
};

// In the order the module registers them.
const ClassRow kClasses[] = {
    {"document", kSpikeDocGuid, 0, &kDocumentCategory, u"Neuvane View Document",
     u"Neuvane View Document", nullptr},
    {"autocorrelation", MakeGuid("{CC635FFB-1768-4DAB-9C68-75DF159F6526}"), 1, &kViewCategory,
     u"Autocorrelation Histogram View", u"Autocorrelation Histogram View",
     u"Neuvane:AutoCorrelationView"},
    {"cross-correlation", MakeGuid("{33359E77-CD85-4A1C-BADC-99C38801FBED}"), 1, &kViewCategory,
     u"Cross-correlation Histogram View", u"Cross-correlation Histogram View",
     u"Neuvane:CrossCorrelationView"},
    {"discriminator", MakeGuid("{A78706F6-87DE-4314-A513-D32CAEAC3604}"), 1, &kViewCategory,
     u"Neuvanee Discriminator View", u"Neuvane Discriminator View", nullptr},
    {"interval", MakeGuid("{EB191670-CB64-4BEA-AC72-A63C13EBBFC4}"), 1, &kViewCategory,
     u"Interspike Interval Histogram View", u"Interspike Interval Histogram View",
     u"Neuvane:InterSpikeIntervalView"},
    {"amplitude", MakeGuid("{42BB2118-6568-4BAC-8017-BF224B8BE296}"), 1, &kViewCategory,
     u"Amplitude Histogram View", u"Amplitude Histogram View",
     u"Neuvane:AmplitudeHistogramView"},
    {"rate meter", MakeGuid("{4D28728C-36F9-4083-8CAE-4B9A7E9168B9}"), 1, &kViewCategory,
     u"Rate Meter View", u"Rate Meter View", u"Neuvane:RateMeterView"},
    {"psth", MakeGuid("{162C15D3-D0A3-4463-9019-8DFA02DB4092}"), 1, &kViewCategory,
     u"Peristimulus Time Histogram View", u"Peristimulus Time Histogram View",
     u"Neuvane:PSTHView"},
};

// Takes ownership of the BSTR: copies it by its stored length and frees it, so the caller's
// pointer dangles afterwards. A null BSTR gives an empty string, and SysFreeString accepts null.
std::u16string TakeBstr(BSTR text) {
  std::u16string held = text ? std::u16string(text, SysStringLen(text)) : u"";
  SysFreeString(text);
  return held;
}

// Puts the class number into the upper 16 bits and the index into the lower ones: number 0x0102
// with index 1 gives 0x01020001. The number is asked for at run time, so the table holds family
// and index instead of finished ids.
uint32_t TypeIdOf(const ClassRow& row) {
  return uint32_t{zeb::ClassNumberOf(row.guid)} << 16 | row.index;
}

// Collects the ids one at a time until Next answers something other than S_OK. The pointers are
// kept as handed out, without copying the GUIDs, so they are good only as long as what they point
// to. A failed call gives an empty list, which the size check in the test then reports.
std::vector<const GUID*> RequiredInterfaces(IDocViewClass* viewClass) {
  std::vector<const GUID*> ids;
  IEnumInterface* made = nullptr;
  if (FAILED(viewClass->GetRequiredInterfaces(&made)) || !made) return ids;
  // Adopt takes over the reference the call returned, so it is released exactly once, when walk
  // goes out of scope.
  const ComPtr<IEnumInterface> walk = ComPtr<IEnumInterface>::Adopt(made);
  const GUID* id = nullptr;
  while (walk->Next(1, &id, nullptr) == S_OK) ids.push_back(id);
  return ids;
}

// Takes a reader shaped like GetClassNameW, which returns the number of characters copied. The 256
// places include the terminator, so a longer class name is cut to 255 characters; a result of 0 or
// less gives an empty string.
std::u16string WindowText(HWND window, int (*read)(HWND, LPWSTR, int)) {
  char16_t text[256] = {};
  const int length = read(window, text, 256);
  return std::u16string(text, static_cast<size_t>(length > 0 ? length : 0));
}

class ModuleClassObjects : public ::testing::Test {
 protected:
  // The fatal assertion keeps the test body from running without a module. TearDown still runs
  // then, so Shutdown is also called after a failed Load.
  void SetUp() override { ASSERT_TRUE(session.Load(kymora_cli::kDefaultModule)); }
  void TearDown() override { session.Shutdown(); }

  kymora_cli::ModuleSession session;
};

TEST_F(ModuleClassObjects, EachAnswersItsIdsNamesCategoryAndNeeds) {
  // GetModuleHandleW takes no reference on the module; the handle is only compared with the
  // instance the view classes answer.
  const HMODULE module = GetModuleHandleW(u"libneuvane.so");
  ASSERT_NE(module, nullptr);
  std::vector<uint32_t> order;
  for (const zeb::ClassObjectInfo& info : zeb::RegisteredClassObjects())
    order.push_back(info.typeId);
  size_t last = 0;
  for (const ClassRow& row : kClasses) {
    SCOPED_TRACE(row.what);
    const uint32_t typeId = TypeIdOf(row);
    ASSERT_NE(typeId >> 16, 0u) << "the module asked for the family's class number";
    const ComPtr<IZEBClassObject> object = zeb::FindClassObject(typeId);
    ASSERT_TRUE(object);
    // Registered after the row before it.
    const auto at = static_cast<size_t>(std::find(order.begin(), order.end(), typeId) -
                                        order.begin());
    // Order counts, not adjacency: positions 81, 82 and 90 would pass, as other classes may stand
    // between the rows.
    EXPECT_GE(at, last);
    last = at;

    uint32_t answered = 0;
    ASSERT_EQ(object->GetTypeId(&answered), S_OK);
    EXPECT_EQ(answered, typeId);
    const GUID* category = nullptr;
    ASSERT_EQ(object->GetCategory(&category), S_OK);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(*category, *row.category);
    // Lies at another address than the constant, so a class that compared pointers instead of
    // values would fail the check on it.
    const GUID copy = *row.category;
    const GUID& other = row.category == &kViewCategory ? kDocumentCategory : kViewCategory;
    EXPECT_EQ(object->IsCategory(category), S_OK);
    EXPECT_EQ(object->IsCategory(&copy), S_OK) << "an equal value";
    EXPECT_EQ(object->IsCategory(&other), S_FALSE);
    EXPECT_EQ(object->IsCategory(&row.guid), S_FALSE);
    EXPECT_EQ(object->IsCategory(nullptr), S_FALSE);
    // A text already in the out place is replaced.
    BSTR name = SysAllocString(u"old");
    ASSERT_EQ(object->GetName(&name), S_OK);
    EXPECT_EQ(TakeBstr(name), row.name);

    if (row.category == &kDocumentCategory) {
      const ComPtr<ICustomDocClass> document = object.As<ICustomDocClass>();
      ASSERT_TRUE(document);
      // TakeBstr freed the text and left the pointer behind, so it is cleared before it serves as
      // an out place again.
      name = nullptr;
      ASSERT_EQ(document->GetDocumentTypeName(&name), S_OK);
      EXPECT_EQ(TakeBstr(name), row.className);
      uint32_t flags = 0;
      ASSERT_EQ(document->GetFlags(&flags), S_OK);
      EXPECT_EQ(flags, 1u);
      const GUID* persist = nullptr;
      ASSERT_EQ(document->GetPersistClassId(&persist), S_OK);
      ASSERT_NE(persist, nullptr);
      EXPECT_EQ(*persist, kSpikeDocGuid);
      continue;
    }
    // A view class answers its three class interfaces at one place.
    ComPtr<IDocViewClass> view;
    ASSERT_EQ(object->QueryInterface(IDocViewClass::kIid, view.OutVoid()), S_OK);
    ComPtr<IViewClass> asViewClass;
    ASSERT_EQ(object->QueryInterface(IViewClass::kIid, asViewClass.OutVoid()), S_OK);
    // Compared as void* to see the bare addresses: one pointer has to serve as all three
    // interfaces.
    EXPECT_EQ(static_cast<void*>(asViewClass.Get()), static_cast<void*>(view.Get()));
    EXPECT_EQ(static_cast<void*>(object.Get()), static_cast<void*>(view.Get()));
    name = nullptr;
    ASSERT_EQ(view->GetClassName(&name), S_OK);
    EXPECT_EQ(TakeBstr(name), row.className);
    HINSTANCE instance = nullptr;
    ASSERT_EQ(view->GetModuleInstance(&instance), S_OK);
    EXPECT_EQ(instance, module);
    uint32_t flag = 0;
    ASSERT_EQ(view->GetValue(&flag), S_OK);
    EXPECT_EQ(flag, 1u);
    const std::vector<const GUID*> required = RequiredInterfaces(view.Get());
    ASSERT_EQ(required.size(), 2u);
    EXPECT_EQ(*required[0], IHostDocument::kIid);
    EXPECT_EQ(*required[1], kSpikeDocInterface);
    // Starts at 7, so the 0 expected below must have been written by the call.
    uint32_t open = 7;
    ASSERT_EQ(view->GetOpenViewCount(0, &open), S_OK);
    EXPECT_EQ(open, 0u);
  }
}

TEST_F(ModuleClassObjects, TheDocumentClassMakesOneAnalysisDocumentPerCall) {
  const ComPtr<ICustomDocClass> documentClass =
      zeb::FindClassObject(TypeIdOf(kClasses[0])).As<ICustomDocClass>();
  ASSERT_TRUE(documentClass);
  ComPtr<Kymora::RecordingDocument> host = Kymora::RecordingDocument::Make(std::move(
      Kymora::MakeSyntheticRecording({.records = 1, .recordSeconds = 1.0}).recording));
  std::vector<ComPtr<ICustomDocument>> made;
  for (uint32_t flags : {0u, 0x12345678u}) {
    ComPtr<ICustomDocument> document;
    ASSERT_EQ(documentClass->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(host.Get()),
                                            flags, document.Out()),
              S_OK);
    ASSERT_TRUE(document);
    uint32_t answered = 7;
    ASSERT_EQ(document->GetFlags(&answered), S_OK);
    EXPECT_EQ(answered, flags) << "the host's flags, unchanged";
    ComPtr<IUnknown> marker;
    EXPECT_EQ(document->QueryInterface(kSpikeDocInterface, marker.OutVoid()), S_OK);
    // The earlier documents are still held in made, so an equal address could only mean the same
    // object, not memory used again.
    for (const ComPtr<ICustomDocument>& earlier : made) EXPECT_NE(earlier.Get(), document.Get());
    made.push_back(document);
  }
  for (const ComPtr<ICustomDocument>& document : made) document->Close();
}

TEST_F(ModuleClassObjects, EveryViewOpensThroughItsClassAndIsCountedUntilItsObjectGoes) {
  ComPtr<Kymora::RecordingDocument> host = Kymora::RecordingDocument::Make(std::move(
      Kymora::MakeSyntheticRecording({.records = 2, .recordSeconds = 1.0}).recording));
  ASSERT_EQ(host->AttachModuleDocuments(), 1u);
  IUnknown* document = host->ModuleDocuments().at(0);
  ComPtr<IHostDocument> hostDocument;
  ASSERT_EQ(document->QueryInterface(IHostDocument::kIid, hostDocument.OutVoid()), S_OK);

  for (const ClassRow& row : kClasses) {
    if (row.category != &kViewCategory) continue;
    SCOPED_TRACE(row.what);
    const ComPtr<IDocViewClass> viewClass = zeb::FindClassObject(TypeIdOf(row)).As<IDocViewClass>();
    ASSERT_TRUE(viewClass);
    // Asks the class afresh at each use, so the count can be followed through every create and
    // release below.
    const auto openViews = [&] {
      uint32_t count = 0;
      viewClass->GetOpenViewCount(0, &count);
      return count;
    };

    // Without a window: titled with the view's name, counted while the object lives.
    ComPtr<IDocView2> first;
    ComPtr<IDocView2> second;
    ASSERT_EQ(viewClass->CreateView(nullptr, hostDocument.Get(), first.Out()), S_OK);
    EXPECT_EQ(openViews(), 1u);
    ASSERT_EQ(viewClass->CreateView(nullptr, hostDocument.Get(), second.Out()), S_OK);
    EXPECT_EQ(openViews(), 2u);
    BSTR title = nullptr;
    ASSERT_EQ(first->GetTitle(&title), S_OK);
    EXPECT_EQ(TakeBstr(title), row.className);
    ComPtr<IClientWindow> client = first.As<IClientWindow>();
    EXPECT_TRUE(client);
    // This pointer is a further reference to the first view and would keep it counted after first
    // is reset.
    client.Reset();
    second.Reset();
    EXPECT_EQ(openViews(), 1u);
    first.Reset();
    EXPECT_EQ(openViews(), 0u);

    // With one: the host opens it in a frame; its window carries the view's class and title.
    ASSERT_EQ(zeb::OpenView(document, TypeIdOf(row)), S_OK);
    EXPECT_EQ(openViews(), 1u);
    // Exactly one, because each row closes its views before the next row opens its own.
    const std::vector<HWND> frames = zeb::ViewFrames(document);
    ASSERT_EQ(frames.size(), 1u);
    const HWND window = GetWindow(frames[0], GW_CHILD);
    ASSERT_NE(window, nullptr);
    if (row.window) {
      EXPECT_EQ(WindowText(window, GetClassNameW), row.window);
    }
    // These references outlast the frame, which lets the test tell the end of the window from the
    // end of the object: the count stays 1 after CloseViews and falls to 0 with clear.
    std::vector<ComPtr<IDocView2>> objects = zeb::OpenViewObjects(document);
    ASSERT_EQ(objects.size(), 1u);
    title = nullptr;
    ASSERT_EQ(objects[0]->GetTitle(&title), S_OK);
    const std::u16string shownTitle = TakeBstr(title);
    EXPECT_EQ(shownTitle, row.className) << "the name the view took from its class";
    EXPECT_EQ(zeb::CloseViews(document), 1u);
    EXPECT_EQ(openViews(), 1u) << "its window is gone; the object is still held here";
    objects.clear();
    EXPECT_EQ(openViews(), 0u);
  }
  // Drops the reference this test took on the module document before the host closes it. The bare
  // pointer in document holds none and is not used after this.
  hostDocument.Reset();
  host->CloseModuleDocuments();
}

}  // namespace
