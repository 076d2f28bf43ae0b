// The framework's document side (host/framework/document_helper.h, document_class_helper.h,
// view_class_helper.h) under the module's own document bases: the framework document
// aggregated in a module document over a recording, its subject, site and message answers,
// the print service its site hands out, and the framework document class routing commands
// to the active document first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "foundation/xqmk.h"
#include "framework/document_class_base.h"
#include "framework/host_data_helpers.h"
#include "framework/msg_id.h"
#include "framework/printout.h"
#include "host/framework/host_colours.h"
#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "platform/com/class_registry.h"
#include "platform/com/codepage.h"
#include "platform/win32/atomic_file.h"
#include "platform/com/com_object.h"
#include "platform/win32/system_info.h"
#include "sdk/notification_payload.h"
#include "sdk/zeb_document_site.h"
#include "sdk/zeb_view.h"
#include "tests/platform/small_file_system.h"

namespace {

inline constexpr GUID kHelperDocGuid = MakeGuid("{2C9F4E70-51A8-4B3D-8E26-7D0A1F5C3B91}");
inline constexpr GUID kHelperCategory = MakeGuid("{2C9F4E70-51A8-4B3D-8E26-7D0A1F5C3B92}");
// Both command tables and the observer take their ids from this one GUID, so an index means the
// same id to the document, the class and the observer. An index given to only one of them is what
// tells the receivers apart.
template <unsigned Index>
using HelperId = MsgIdClass<kHelperDocGuid, Index>;
constexpr unsigned kSharedCommand = 5;  // in the documents' and the class's tables
constexpr unsigned kClassCommand = 7;   // in the class's table only
// The next index, kNote + 1, is fired as a notification that has no subscriber. It equals
// kClassCommand, which does no harm because the observer subscribes to kNote alone.
constexpr unsigned kNote = 6;

// A module document whose table takes only the shared command. Its counter shows whether a command
// stopped here or went on to the class, and diedWith lets a test look at the reference count after
// the object is gone.
class HelperDocument final : public KymoChildDocument {
 public:
  static constexpr GUID kClassGuid = kHelperDocGuid;
  HelperDocument(IUnknown* host, ICustomDocClass* documentClass, uint32_t flags)
      : KymoChildDocument(nullptr, host, documentClass, flags) {}
  // RefCount() is read while the base part still exists. The result goes into a static, since no
  // member could be read once the object is freed; it holds the value of whichever document was
  // destroyed last.
  ~HelperDocument() override { diedWith = RefCount(); }
  static void RegisterCommands(ClassMessageHandlerRecord&) {}

  static const EventTableEntry kTable[];
  // kTable has no entry for kClassCommand. The routing test needs that gap: with such an entry the
  // document would take the command and the class would never count it.
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
  }
  void OnCommand() { ++commands; }

  int commands = 0;
  static inline LONG diedWith = 0;
};

// Entries belong between the header and the end marker. Adding kClassCommand here would break the
// routing test's expected counts.
const EventTableEntry HelperDocument::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&HelperDocument::OnCommand>(HelperId<kSharedCommand>::GetId),
    EventTableEnd(),
};

// The class whose CreateDocument gives the tests their HelperDocument objects. Its table overlaps
// the document's in kSharedCommand on purpose: only a command both could take shows which of them
// is asked first.
class HelperClass final : public ZEBDocumentClass<HelperDocument> {
 public:
  HelperClass() : ZEBDocumentClass(u"Helper Document", &kHelperCategory, 1, 0) {}
  static const EventTableEntry kTable[];
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
  }
  void OnCommand() { ++commands; }
  int commands = 0;
};

const EventTableEntry HelperClass::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&HelperClass::OnCommand>(HelperId<kSharedCommand>::GetId),
    ExecuteEntry<&HelperClass::OnCommand>(HelperId<kClassCommand>::GetId),
    EventTableEnd(),
};

// Subscribes one id and keeps the payloads it gets.
class NoteObserver final : public platform::ComObject<NoteObserver, IObserver> {
 public:
  // The test calls nothing but AttachObserver, so the subscription has to be made here. It names
  // one id, which is why a notification with another id leaves no entry in received.
  HRESULT ObserveSubject(ISubject* subject) override {
    return subject->Subscribe(this, HelperId<kNote>::Id(), 0);
  }
  // A payload is kept only if the id matches and its bytes unpack into a ChannelRef. Anything else
  // is passed over with S_OK, so a malformed payload shows up in the test as a missing entry, not
  // as an error code.
  HRESULT Notify(ISubject*, uint32_t id, uint32_t size, const void* data) override {
    ChannelRef ref{};
    if (id == HelperId<kNote>::Id() && UnpackPayload(data, size, ref.index, ref.kind))
      received.push_back(ref);
    return S_OK;
  }
  std::vector<ChannelRef> received;
};

// Sets up the framework class object, a one-record recording and the document class, and checks
// after each test that the module's lock count is back where it started. A test or derived fixture
// must therefore release its documents, services and printouts before this TearDown runs.
class DocumentHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoRegisterClassObject(CLSID_ZEBFrameWork, zeb::FrameworkClassObject(),
                                    CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
    // The baseline is taken after the framework class object is registered and compared before it
    // is revoked, so anything the registration itself holds is in both numbers and cancels out.
    hostObjects_ = platform::ComModule::LockCount();
    recording_ = Kymora::RecordingDocument::Make(
        std::move(Kymora::MakeSyntheticRecording({.records = 1}).recording));
    class_ = ComPtr<HelperClass>(new HelperClass);
  }
  void TearDown() override {
    // Everything the fixture holds goes before the count is compared. Registrations and recorded
    // requests are dropped as well, because they live outside the fixture and would otherwise
    // carry over into the next test.
    class_.Reset();
    recording_.Reset();
    zeb::DropRegistrations();
    zeb::ClearDocumentRequests();
    EXPECT_EQ(platform::ComModule::LockCount(), hostObjects_) << "a host object was not freed";
    CoRevokeClassObject(cookie_);
  }

  // A new document of the class over the recording, with one reference.
  ComPtr<ICustomDocument> NewDocument(uint32_t flags = 0) {
    ComPtr<ICustomDocument> document;
    // EXPECT is used because ASSERT needs a function that returns void. If creation fails, the
    // caller may get a null pointer, so a test should check the document before using it.
    EXPECT_EQ(class_->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(recording_.Get()),
                                     flags, document.Out()),
              S_OK);
    return document;
  }
  // The cast through ICustomDocClass settles which IUnknown of the class is meant. The pointer is
  // borrowed and is good only while something still holds the class.
  IUnknown* ClassUnknown() const { return static_cast<ICustomDocClass*>(class_.Get()); }
  // An unchecked downcast, valid only for documents that class_ created. It adds no reference, so
  // the result must not be used after the ComPtr is reset.
  static HelperDocument* Own(const ComPtr<ICustomDocument>& document) {
    return static_cast<HelperDocument*>(document.Get());
  }

  DWORD cookie_ = 0;
  ULONG hostObjects_ = 0;
  ComPtr<Kymora::RecordingDocument> recording_;
  ComPtr<HelperClass> class_;
};

// Walks one document through its life: identity, cached services, site, colours, notifications,
// messages and destruction. The order matters at the end, where each extra reference has to be
// gone before the final release.
TEST_F(DocumentHelperTest, TheFrameworkDocumentIsThePartOfTheModuleDocumentTheHostSees) {
  ComPtr<ICustomDocument> document = NewDocument(1u << 30);
  ASSERT_TRUE(document);
  HelperDocument* own = Own(document);
  ASSERT_NE(own->FrameworkDocument(), nullptr);
  EXPECT_TRUE(zeb::IsFrameworkDocument(document.Get()));

  // Interfaces the module document lacks are its framework part's, with one identity.
  IHostDocument* host = own->GetHostDocument();
  ASSERT_NE(host, nullptr);
  // This pointer holds a reference of its own to the document. It is reset before the last release
  // below; otherwise the destructor would not have run when diedWith is read.
  ComPtr<ICustomDocument> back;
  ASSERT_EQ(host->QueryInterface(ICustomDocument::kIid, back.OutVoid()), S_OK);
  EXPECT_EQ(back.Get(), document.Get());

  // The recording's services are cached: the real recording object and its data.
  EXPECT_EQ(own->RecordingObject(), static_cast<IRecordingObject*>(&recording_->Object()));
  EXPECT_NE(own->RecordingData(), nullptr);
  EXPECT_NE(own->Service8Channels(), nullptr) << "the selection";
  EXPECT_NE(own->Service21(), nullptr) << "the settings reader";
  // One variable serves all three calls, so text left by an earlier channel could show. For
  // channel 2, one past the last, the call must return false and leave the units empty.
  QMK::UnitsAndPrefix units;
  EXPECT_TRUE(GetChannelUnits(own->RecordingObject(), 0, units));
  EXPECT_EQ(units.units, u"mV");
  EXPECT_EQ(units.prefix, 0);
  EXPECT_TRUE(GetChannelUnits(own->RecordingObject(), 1, units));
  EXPECT_EQ(units.prefix, 0);
  EXPECT_FALSE(GetChannelUnits(own->RecordingObject(), 2, units)) << "no such channel";
  EXPECT_EQ(units.units, u"");

  // The site: a print service (see PrintServiceTest), and help that is recorded.
  auto* site = static_cast<IDocumentSite*>(own->GetDocumentSite());
  ASSERT_NE(site, nullptr);
  ComPtr<IHostPrintService> print;
  ASSERT_EQ(site->GetPrintService(print.Out()), S_OK);
  EXPECT_EQ(print->Print(nullptr, 1), E_POINTER);
  EXPECT_EQ(print->Preview(nullptr), E_POINTER);
  EXPECT_EQ(zeb::PrintRequests(), 0u) << "no printout, no request";
  EXPECT_EQ(site->OpenHelpFile(QMK::String(u"NeuvaneHelp.chm").Rep()), S_OK);
  // The refused null name must leave no trace either: the list checked next holds just the one
  // file name from the call before.
  EXPECT_EQ(site->OpenHelpFile(nullptr), E_POINTER);
  EXPECT_EQ(zeb::HelpRequests(), std::vector<std::u16string>{u"NeuvaneHelp.chm"});
  // The print set-up the views' message asks for: there is none, but the request is counted.
  EXPECT_EQ(print->Invoke(), E_NOTIMPL);
  EXPECT_EQ(zeb::PrintSetupRequests(), 1u);

  // The site is the document's colour service: the host's fixed table.
  ComPtr<IHostColourService> colours;
  ASSERT_EQ(site->QueryInterface(IHostColourService::kIid, colours.OutVoid()), S_OK);
  const std::span<const COLORREF> table = zeb::HostColourTable();
  ASSERT_EQ(table.size(), 16u);
  for (uint32_t i = 0; i < table.size(); ++i) {
    // The marker is set afresh for each index, so a GetColour that returned S_OK without writing
    // anything would be caught by the comparison.
    COLORREF colour = 0xDEADBEEF;
    EXPECT_EQ(colours->GetColour(i, &colour), S_OK);
    EXPECT_EQ(colour, table[i]);
  }
  // The loop only shows that service and table agree; these two entries pin the table itself. A
  // COLORREF keeps red in its low byte, so RGB(0, 0, 255) is 0x00FF0000, and swapped red and blue
  // would fail here.
  EXPECT_EQ(table[0], RGB(0, 0, 0));
  EXPECT_EQ(table[12], RGB(0, 0, 255));
  COLORREF untouched = 0xDEADBEEF;
  // Index 16 is the first past the 16 entries. The call has to fail and also leave the caller's
  // variable as it was.
  EXPECT_EQ(colours->GetColour(16, &untouched), E_INVALIDARG);
  EXPECT_EQ(untouched, 0xDEADBEEFu);
  EXPECT_EQ(colours->GetColour(0, nullptr), E_POINTER);

  // Notifications the document fires reach the observers of its subject, 8 bytes each.
  ComPtr<ISubject> subject;
  ASSERT_EQ(document->QueryInterface(ISubject::kIid, subject.OutVoid()), S_OK);
  ComPtr<IObserver> observer = ComPtr<IObserver>::Adopt(NoteObserver::Create());
  ASSERT_EQ(subject->AttachObserver(observer.Get()), S_OK);
  NotificationRecord note{HelperId<kNote>::Id(), {}};
  const ChannelRef ref{3, kChannelKindDocument};
  // The payload travels as raw bytes, so the ChannelRef is copied into the record's data and not
  // assigned. The observer unpacks the same bytes, and the comparison with ref below proves the
  // round trip.
  std::memcpy(note.data, &ref, sizeof ref);
  own->FireNotification(note);
  own->FireNotification(NotificationRecord{HelperId<kNote + 1>::Id(), {}});  // nobody's
  // The cast is valid because the observer was created as a NoteObserver above. The reference
  // points into that object, so it must not outlive the observer.
  const auto& received = static_cast<NoteObserver*>(observer.Get())->received;
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], ref);
  EXPECT_EQ(subject->FireNotification(note.id, nullptr), E_POINTER);
  // The observer is detached while the subject pointer is still valid. Then the subject is let go,
  // since that pointer holds a reference which would keep the document alive past its final
  // release.
  subject->DetachObserver(observer.Get());
  subject.Reset();

  // Messages the document's table does not take end at the framework part: the open-view
  // request is answered there, a bad one with its error.
  struct Case {
    // The name labels a failure. A null value builds the message without any view type, and answer
    // is what HandleMessage must return.
    const char* name;
    uint32_t id;
    const MsgValue* value;
    HRESULT answer;
  };
  // The cases below store the addresses of these two values, so both must live until the loop has
  // ended.
  const MsgValue unknownView = zeb::MakeIdValue(0x7FFF0001);
  const MsgValue notAnId = zeb::MakeDoubleValue(1.0);
  const Case cases[] = {
      {"another message", 0x12340001, &unknownView, 0},
      {"no such view class", FixedMessageId::kOpenViewRequest, &unknownView,
       CLASS_E_CLASSNOTAVAILABLE},
      {"no view type", FixedMessageId::kOpenViewRequest, nullptr, E_INVALIDARG},
      {"a view type that is no integer", FixedMessageId::kOpenViewRequest, &notAnId, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    ComPtr<IMessage> message = zeb::CreateMessage(c.id, 0, 0, c.value);
    EXPECT_EQ(own->HandleMessage(message.Get()), c.answer) << c.name;
  }
  // None of the refused requests may have left a view counted for the document.
  EXPECT_EQ(zeb::OpenViewCount(document.Get()), 0u);

  document->Close();
  back.Reset();
  // The document holds the last reference to its class: the class goes first as the document
  // is freed, and the framework document, freed after it, still reaches its framework class.
  class_.Reset();
  document.Reset();
  EXPECT_EQ(HelperDocument::diedWith, QMK::CComObjectRoot::kDestroyedCount);
}

// The three counters tell who took each command. The class's own count goes to 1 with no document,
// stays there while a document takes the shared command, goes to 2 for the class-only command and
// to 3 once both documents are gone.
TEST_F(DocumentHelperTest, TheClassRoutesCommandsToTheActiveDocumentFirst) {
  const uint32_t shared = HelperId<kSharedCommand>::Id();
  // No document: the class's own table.
  EXPECT_EQ(class_->ExecuteCommand(shared), S_OK);
  EXPECT_EQ(class_->commands, 1);

  ComPtr<ICustomDocument> first = NewDocument();
  ComPtr<ICustomDocument> second = NewDocument();
  EXPECT_EQ(zeb::DocumentCountOf(ClassUnknown()), 2u);
  // The newest document is the active one and takes the command; the class never sees it.
  EXPECT_EQ(zeb::ActiveDocumentOf(ClassUnknown()), static_cast<IUnknown*>(second.Get()));
  EXPECT_EQ(class_->ExecuteCommand(shared), S_OK);
  EXPECT_EQ(Own(second)->commands, 1);
  EXPECT_EQ(Own(first)->commands, 0);
  EXPECT_EQ(class_->commands, 1);
  // A command the document does not know goes on to the class.
  EXPECT_EQ(class_->ExecuteCommand(HelperId<kClassCommand>::Id()), S_OK);
  EXPECT_EQ(class_->commands, 2);
  // Index 8 is in neither table. The answer is S_FALSE, which is a success code, so a caller
  // testing only with SUCCEEDED would not notice that nobody took the command.
  EXPECT_EQ(class_->ExecuteCommand(HelperId<kClassCommand + 1>::Id()), S_FALSE);

  // The active document gone, the newest remaining one is active.
  second->Close();
  second.Reset();
  EXPECT_EQ(zeb::ActiveDocumentOf(ClassUnknown()), static_cast<IUnknown*>(first.Get()));
  EXPECT_EQ(class_->ExecuteCommand(shared), S_OK);
  EXPECT_EQ(Own(first)->commands, 1);
  first->Close();
  first.Reset();
  EXPECT_EQ(zeb::DocumentCountOf(ClassUnknown()), 0u);
  EXPECT_EQ(class_->ExecuteCommand(shared), S_OK);
  EXPECT_EQ(class_->commands, 3);
}

// Checks the error for each kind of refusal and that output pointers are cleared on failure, then
// uses one helper that was made properly.
TEST_F(DocumentHelperTest, HelpersRefuseWhatTheyCannotMake) {
  // The helpers as modules reach them, through the framework's factory.
  ComPtr<IZEBObjectFactory> factory;
  ASSERT_EQ(zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid()),
            S_OK);
  ComPtr<IDocumentHelper> documentHelper;
  ComPtr<IViewClassHelper> viewClassHelper;
  ASSERT_EQ(factory->GetClassObject(IDocumentHelper::kTypeId, IDocumentHelper::kIid,
                                    documentHelper.OutVoid()),
            S_OK);
  ASSERT_EQ(factory->GetClassObject(IViewClassHelper::kTypeId, IViewClassHelper::kIid,
                                    viewClassHelper.OutVoid()),
            S_OK);
  // Starts as a non-null junk value, so the later check for null shows that the failing call wrote
  // to it. The pointer must never be used as an object; helper below works the same way.
  IUnknown* out = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(documentHelper->CreateFrameworkDocument(ClassUnknown(), nullptr, nullptr, 0, &out),
            E_INVALIDARG)
      << "a framework document is only ever part of a module document";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(documentHelper->CreateFrameworkDocument(ClassUnknown(), nullptr, nullptr, 0, nullptr),
            E_POINTER);
  void* helper = reinterpret_cast<void*>(1);
  // The first argument is the outer object. Passing one asks for aggregation, which this helper
  // refuses; the null in the later call asks for a stand-alone object.
  EXPECT_EQ(viewClassHelper->CreateInstance(ClassUnknown(), IHostViewClass::kIid, &helper),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(helper, nullptr);
  // Stand-alone, a helper answers as asked.
  ASSERT_EQ(viewClassHelper->CreateInstance(nullptr, IHostViewClass::kIid, &helper), S_OK);
  // The cast from void* is right only for the interface id just asked for. CreateInstance handed
  // over a reference that no ComPtr holds, so the Release below is needed or TearDown's lock count
  // would not match.
  auto* host = static_cast<IHostViewClass*>(helper);
  EXPECT_EQ(host->OnViewActivated(nullptr), E_POINTER);
  EXPECT_EQ(host->OnClassConnected(), S_OK);
  EXPECT_TRUE(zeb::ViewClassConnected(host));
  host->Release();
  // Host calls on objects that are no framework documents answer, never crash.
  EXPECT_EQ(zeb::OpenView(nullptr, 1), E_INVALIDARG);
  // The class is a valid object but no document, so there are no views to close and the count is
  // 0.
  EXPECT_EQ(zeb::CloseViews(ClassUnknown()), 0u);
  EXPECT_EQ(zeb::ActiveDocumentOf(nullptr), nullptr);
}

// Draws a line across the middle of its page and a text near its corner, and notes what each
// paint was given.
class LinePrintout final : public ZEBSinglePagePrintout {
 public:
  LinePrintout(IUnknown* host, const QMK::String& title) : ZEBSinglePagePrintout(host, title) {}

  struct Paint {
    // Counted from 0: the single page of a LinePrintout is recorded as page 0.
    uint32_t page;
    RECT rect;
    int technology;  // of the DC the page is measured with
    int dpi;
  };
  std::vector<Paint> paints;
  // Makes the next paints throw E_ABORT, which the tests expect back as the result of Print and
  // Preview. It stays set until a test clears it.
  bool failPaint = false;

 private:
  void PaintPage(uint32_t page, TDC& dc, const RECT& rect) override {
    // The paint is recorded before the possible throw, so a failed page still counts as one paint.
    // That tells a page that failed from one that was never tried.
    paints.push_back({page, rect, dc.GetDeviceCaps(TECHNOLOGY), dc.GetDeviceCaps(LOGPIXELSX)});
    if (failPaint) throw XQMK(E_ABORT);
    // For the printer page used here this is (0 + 6816) / 2 = 3408, the y value the preview test
    // looks for in the drawing records and, scaled, in the pixels.
    const int middle = (rect.top + rect.bottom) / 2;
    dc.MoveTo(rect.left, middle);
    dc.LineTo(rect.right, middle);
    dc.TextOut(rect.left + 10, rect.top + 10, u"Spikes");
  }
};

// A printout of any number of pages, noting the pages painted.
class PagesPrintout final : public ZEBPrintout {
 public:
  PagesPrintout(IUnknown* host, uint32_t pages)
      : ZEBPrintout(host, QMK::String(u"Pages")), count(pages) {}
  uint32_t count;
  std::vector<uint32_t> painted;

 private:
  uint32_t PageCount() override { return count; }
  void PaintPage(uint32_t page, TDC& dc, const RECT& rect) override {
    painted.push_back(page);
    dc.MoveTo(rect.left, rect.top);
    dc.LineTo(rect.right, rect.bottom);
  }
};

// The form of the Windows profile's device entry: device name, driver and port, separated by
// commas. The first field is what names the printer.
constexpr LPCWSTR kPrinter = u"Office Printer,winspool,Ne00";
// The A4 page the printers here have, in dots, and at the screen's 96 per inch.
constexpr RECT kPrinterPage{0, 0, 4761, 6816};
// 4761 * 96 / 600 is 761.76 and 6816 * 96 / 600 is 1090.56, so both dimensions round up. Plain
// integer division would give 761 and 1090.
constexpr int kScreenPageWidth = 762;   // 4761 * 96 / 600, rounded
constexpr int kScreenPageHeight = 1091;

// Reads the bytes unchanged. A file that is missing or cannot be opened gives an empty string, so
// a caller comparing contents fails on the comparison and sees no separate error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A document's print service printing into a directory of its own.
class PrintServiceTest : public DocumentHelperTest {
 protected:
  // The base fixture goes first because NewDocument needs its class and recording. Resetting the
  // profile means each test starts without a default printer and must write one if it wants to
  // print.
  void SetUp() override {
    DocumentHelperTest::SetUp();
    platform::ResetProfileForTesting();
    // The process id keeps test processes running at the same time out of each other's directory.
    // An earlier process may have had the same id, so leftovers are removed before the directory
    // is made.
    directory_ = std::filesystem::temp_directory_path() /
                 ("neuvane_print_" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    output_ = directory_ / "out.pdf";
    zeb::SetPrintOutputPath(output_.u16string());
    document_ = NewDocument();
    auto* site = static_cast<IDocumentSite*>(Own(document_)->GetDocumentSite());
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(site->GetPrintService(service_.Out()), S_OK);
    // The views make their printout for their document's host side.
    printout_ = ComPtr<LinePrintout>(new LinePrintout(Own(document_)->GetHostDocument(),
                                                      QMK::String(u"Spikes")));
  }
  void TearDown() override {
    // The printout and the service are let go before the document is closed and released, and all
    // of it happens before the base TearDown compares the lock count. The null check covers a
    // SetUp that got no document.
    printout_.Reset();
    service_.Reset();
    if (document_) document_->Close();
    document_.Reset();
    zeb::SetPrintOutputPath(u"");
    platform::ResetProfileForTesting();
    std::filesystem::remove_all(directory_);
    DocumentHelperTest::TearDown();
  }
  // The files the directory holds, by name.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
      names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to be comparable with a
    // written list.
    std::sort(names.begin(), names.end());
    return names;
  }
  IZEBPrintout* Printout() const { return static_cast<IZEBPrintoutEx*>(printout_.Get()); }

  std::filesystem::path directory_;
  std::filesystem::path output_;
  ComPtr<ICustomDocument> document_;
  ComPtr<IHostPrintService> service_;
  ComPtr<LinePrintout> printout_;
};

TEST_F(PrintServiceTest, PrintsTheDefaultPrintersPageIntoAOnePagePdf) {
  // Starts as true, so the expected false must have been written by the call. Having no printer is
  // an ordinary answer: CanPrint still returns S_OK.
  VARIANT_BOOL canPrint = VARIANT_TRUE;
  EXPECT_EQ(service_->CanPrint(&canPrint), S_OK);
  EXPECT_EQ(canPrint, VARIANT_FALSE) << "the profile names no printer yet";
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", kPrinter));
  // The same service object now says yes, so the profile is consulted again after the change and
  // not only when the service is made.
  EXPECT_EQ(service_->CanPrint(&canPrint), S_OK);
  EXPECT_EQ(canPrint, VARIANT_TRUE);

  // Flag 0 prints every page, whatever the printout selects.
  QMK::BitsetPtr other;
  // Selects only page 3, which this one-page printout does not have. Flag 0 must print page 0 all
  // the same, while flag 1 at the end of the test uses the same selection and finds nothing to
  // print.
  other.Set(3);
  ASSERT_EQ(printout_->SetPages(other.Get()), S_OK);
  ASSERT_EQ(service_->Print(Printout(), 0), S_OK);
  EXPECT_EQ(zeb::PrintRequests(), 1u);

  // One paint straight into the printer: its printable area, at its resolution.
  ASSERT_EQ(printout_->paints.size(), 1u);
  const LinePrintout::Paint& paint = printout_->paints[0];
  EXPECT_EQ(paint.page, 0u);
  EXPECT_EQ(paint.rect, kPrinterPage);
  EXPECT_EQ(printout_->PageRect(), kPrinterPage);
  EXPECT_EQ(paint.technology, DT_RASPRINTER);
  EXPECT_EQ(paint.dpi, 600);

  EXPECT_EQ(Files(), std::vector<std::string>{"out.pdf"}) << "no partial file is left";
  const std::string pdf = ReadFile(output_);
  EXPECT_EQ(pdf.substr(0, 4), "%PDF");
  // Count in a PDF's page tree gives the number of pages. Searching for the text works only as
  // long as that object is written uncompressed.
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos) << "one page";
  EXPECT_EQ(pdf.find("/Count 2"), std::string::npos);

  // Flag 1 prints only the selection, which lacks the page.
  EXPECT_EQ(service_->Print(Printout(), 1), S_FALSE);
  EXPECT_EQ(printout_->paints.size(), 1u);
}

TEST_F(PrintServiceTest, PrintsNothingItCannotPrintWholeAndKeepsTheFileThere) {
  struct Case {
    const char* name;
    LPCWSTR printer;  // the profile's entry; null: none
    uint32_t flag;
    bool selectPage;  // whether the selection holds page 0
    bool failPaint;
    HRESULT answer;
    // How many times PaintPage must have been called: 0 if the job is refused beforehand, 1 if the
    // page was started and then failed.
    size_t paints;
  };
  const Case cases[] = {
      {"no default printer", nullptr, 0, true, false, zeb::kNoDefaultPrinter, 0},
      {"an entry without a device name", u",winspool,Ne00", 0, true, false,
       zeb::kNoDefaultPrinter, 0},
      {"the display is no printer", u"DISPLAY,DISPLAY,", 0, true, false, zeb::kNoDefaultPrinter,
       0},
      {"the selection lacks the page", kPrinter, 1, false, false, S_FALSE, 0},
      {"the page fails: its failure, the document dropped", kPrinter, 0, true, true, E_ABORT, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset, a printer written by an earlier case would still be there for a case that
    // names none.
    platform::ResetProfileForTesting();
    if (c.printer) {
      ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", c.printer));
    }
    { std::ofstream(output_, std::ios::binary) << "earlier"; }
    printout_->paints.clear();
    printout_->failPaint = c.failPaint;
    QMK::BitsetPtr selection;
    // Page 1 does not exist in a one-page printout, so selecting it alone is how a case leaves
    // page 0 out.
    selection.Set(c.selectPage ? 0 : 1);
    ASSERT_EQ(printout_->SetPages(selection.Get()), S_OK);

    VARIANT_BOOL canPrint = VARIANT_FALSE;
    EXPECT_EQ(service_->CanPrint(&canPrint), S_OK);
    // CanPrint depends on the printer alone. For a selection without the page, or a page that will
    // fail, it still says yes, and only Print reports the trouble.
    EXPECT_EQ(canPrint != VARIANT_FALSE, c.answer != zeb::kNoDefaultPrinter);
    EXPECT_EQ(service_->Print(Printout(), c.flag), c.answer);
    EXPECT_EQ(printout_->paints.size(), c.paints);
    // A single name proves that no partial file stays behind, and the old contents prove that the
    // output is not touched before the new document is complete.
    EXPECT_EQ(Files(), std::vector<std::string>{"out.pdf"});
    EXPECT_EQ(ReadFile(output_), "earlier");
  }
  // A directory that does not exist: the printer's error, and nothing made.
  zeb::SetPrintOutputPath((directory_ / "missing" / "out.pdf").u16string());
  // The last case left a valid printer in the profile and the page set to fail. Only the failure
  // is undone, so the missing directory is the one thing left that can stop the job.
  printout_->failPaint = false;
  printout_->SetPages(QMK::BitsetPtr().Get());
  EXPECT_EQ(service_->Print(Printout(), 0), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(std::filesystem::exists(directory_ / "missing"));
}

// The first print makes the file that both failures must leave unchanged. The full-disk part needs
// a usable small file system; the read-only part runs either way, with a different error code
// expected.
TEST_F(PrintServiceTest, AFullOrReadOnlyDiskIsAnErrorAndKeepsTheEarlierPdf) {
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", kPrinter));
  test_fs::SmallFileSystem disk;
  const std::string output = disk.Path("spikes.pdf");
  zeb::SetPrintOutputPath(platform::Utf8ToUtf16(output));
  ASSERT_EQ(service_->Print(Printout(), 0), S_OK);
  const std::string earlier = test_fs::ReadBytes(output);
  if (disk.Usable()) {
    disk.Fill();
    EXPECT_EQ(service_->Print(Printout(), 0), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(test_fs::ReadBytes(output), earlier);
    EXPECT_EQ(test_fs::FolderEntries(disk.Folder()),
              (std::vector<std::string>{"filler", "spikes.pdf"}));
    // The filler is removed so that the next failure comes from the disk being read-only and not
    // from it still being full.
    std::filesystem::remove(disk.Folder() / "filler");
  }
  disk.MakeReadOnly();
  EXPECT_EQ(service_->Print(Printout(), 0),
            HRESULT_FROM_WIN32(disk.Usable() ? ERROR_WRITE_PROTECT : ERROR_ACCESS_DENIED));
  EXPECT_EQ(test_fs::ReadBytes(output), earlier);
  // The skip comes last so that the read-only checks have already run and their failures still
  // count. It only reports that the full-disk part was left out.
  if (!disk.Usable()) GTEST_SKIP() << "the full file system: " << disk.SkipReason();
}

TEST_F(PrintServiceTest, PrintsEachPageTheFlagAsksForOnAPrinterPageOfItsOwn) {
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", kPrinter));
  struct Case {
    const char* name;
    uint32_t pages;
    uint32_t flag;
    std::vector<uint32_t> selection;  // empty: every page
    HRESULT answer;
    std::vector<uint32_t> painted;
  };
  // Flag 0 ignores the selection {2} and paints 0, 1 and 2. Flag 1 with {0, 2, 7} on three pages
  // paints 0 and 2, and page 7, past the end, is dropped without an error. An empty selection with
  // flag 1 means all pages, not none.
  const Case cases[] = {
      {"every page", 3, 0, {2}, S_OK, {0, 1, 2}},
      {"the selected pages", 3, 1, {0, 2, 7}, S_OK, {0, 2}},
      {"an empty selection selects every page", 2, 1, {}, S_OK, {0, 1}},
      {"no page", 0, 0, {}, S_FALSE, {}},
      {"more pages than a printout of ours has", 10001, 0, {}, E_INVALIDARG, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the previous case; otherwise the check that nothing was written could
    // not hold after a case that printed.
    std::filesystem::remove(output_);
    ComPtr<PagesPrintout> printout(new PagesPrintout(nullptr, c.pages));
    QMK::BitsetPtr selection;
    for (const uint32_t page : c.selection) selection.Set(page);
    ASSERT_EQ(printout->SetPages(selection.Get()), S_OK);
    EXPECT_EQ(service_->Print(static_cast<IZEBPrintoutEx*>(printout.Get()), c.flag), c.answer);
    EXPECT_EQ(printout->painted, c.painted);
    if (c.painted.empty()) {
      EXPECT_FALSE(std::filesystem::exists(output_));
      continue;
    }
    const std::string pdf = ReadFile(output_);
    EXPECT_NE(pdf.find("/Count " + std::to_string(c.painted.size())), std::string::npos);
  }
}

// The current directory is a subdirectory of the fixture's own. A title that climbed out with ../
// would put its file into the fixture's directory, where the final check of Files() would show it.
TEST_F(PrintServiceTest, NamesTheDefaultFileAfterTheTitleInTheCurrentDirectory) {
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", kPrinter));
  zeb::SetPrintOutputPath(u"");
  const std::filesystem::path work = directory_ / "work";
  std::filesystem::create_directories(work);
  // The current directory belongs to the whole process, so it is put back before the test ends.
  // The loop uses EXPECT only, since an ASSERT would return early and skip that step.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(work);
  struct Case {
    std::u16string title;
    std::string file;
  };
  // In the second title the slashes and the colon come out as underscores and the leading dots are
  // gone. A title of dots alone leaves nothing usable, so it gets the same stock name as an empty
  // one.
  const Case cases[] = {
      {u"Spikes 1", "Spikes 1.pdf"},
      {u"../Spikes/Record: 1", "_Spikes_Record_ 1.pdf"},  // never a directory of its own
      {u"/etc/passwd", "_etc_passwd.pdf"},
      {u"..", "Printout.pdf"},
      {u"", "Printout.pdf"},
  };
  for (const Case& c : cases) {
    ComPtr<LinePrintout> printout(
        new LinePrintout(Own(document_)->GetHostDocument(), QMK::String(c.title.c_str())));
    EXPECT_EQ(service_->Print(static_cast<IZEBPrintoutEx*>(printout.Get()), 0), S_OK) << c.file;
    EXPECT_TRUE(std::filesystem::is_regular_file(work / c.file)) << c.file;
    // Each file is removed after its check, so the directory must be empty at the end and any
    // stray extra file would be noticed.
    std::filesystem::remove(work / c.file);
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(Files(), std::vector<std::string>{"work"}) << "nothing printed beside it";
  EXPECT_TRUE(std::filesystem::is_empty(work));
}

// Goes through three previews in turn: measured with the printer, measured with the screen when
// there is no printer, and one whose page fails.
TEST_F(PrintServiceTest, PreviewsTheFirstPageAtTheScreensResolution) {
  EXPECT_EQ(zeb::LastPreview().pagesDrawn, 0u);
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", kPrinter));
  ASSERT_EQ(service_->Preview(Printout()), S_OK);
  // A preview counts as a print request although it writes no file.
  EXPECT_EQ(zeb::PrintRequests(), 1u);
  EXPECT_TRUE(Files().empty()) << "a preview prints nothing";

  // Measured with the printer, in its dots, and drawn shrunk to the screen's pixels.
  ASSERT_EQ(printout_->paints.size(), 1u);
  EXPECT_EQ(printout_->paints[0].rect, kPrinterPage);
  EXPECT_EQ(printout_->paints[0].technology, DT_RASPRINTER);
  EXPECT_EQ(printout_->paints[0].dpi, 600);
  zeb::PrintPreview preview = zeb::LastPreview();
  EXPECT_EQ(preview.pagesDrawn, 1u);
  EXPECT_TRUE(preview.measuredWithPrinter);
  EXPECT_EQ(preview.pageRect, kPrinterPage);
  ASSERT_EQ(preview.width, kScreenPageWidth);
  ASSERT_EQ(preview.height, kScreenPageHeight);
  // The records keep the printer's dots: the line runs to x 4761 although the bitmap is only 762
  // pixels wide. The shrinking is thus done by the drawing surface and not by the printout.
  const std::vector<std::string> expected = {
      "[mem1] MoveToEx(0,3408)",
      "[mem1] LineTo(4761,3408)",
      "[mem1] TextOutW(10,10,\"Spikes\")",
  };
  EXPECT_EQ(preview.records, expected);
  ASSERT_EQ(preview.pixels.size(), size_t{kScreenPageWidth} * kScreenPageHeight);
  // Pixels are stored row after row from the top, so y is multiplied by the width. The coordinates
  // are not checked here and must lie inside the preview.
  auto pixel = [&](int x, int y) { return preview.pixels[size_t(y) * preview.width + x]; };
  // 3408 * 1091 / 6816 is 545.5, cut to 545 by integer division. The true row may thus be a
  // neighbour, so darkNear accepts a black pixel in rows 544 to 546.
  const int lineY = 3408 * kScreenPageHeight / kPrinterPage.bottom;  // 545
  auto darkNear = [&](int x) {
    for (int y = lineY - 1; y <= lineY + 1; ++y)
      if (pixel(x, y) == 0) return true;
    return false;
  };
  EXPECT_TRUE(darkNear(10));
  EXPECT_TRUE(darkNear(kScreenPageWidth / 2));
  EXPECT_TRUE(darkNear(kScreenPageWidth - 10));
  EXPECT_EQ(pixel(kScreenPageWidth / 2, lineY + 20), 0x00FFFFFFu) << "the page is white";
  bool textInked = false;
  // The text starts 10 dots in, about 1.6 pixels after shrinking from 600 to 96 per inch, so a
  // small box at the corner is enough. Any pixel that is not white counts, as shrunk letters need
  // not be pure black.
  for (int y = 1; y < 12 && !textInked; ++y)
    for (int x = 1; x < 40 && !textInked; ++x) textInked = pixel(x, y) != 0x00FFFFFFu;
  EXPECT_TRUE(textInked);

  // Without a printer the screen measures, and the page is an A4 sheet's printable part.
  platform::ResetProfileForTesting();
  printout_->paints.clear();
  ASSERT_EQ(service_->Preview(Printout()), S_OK);
  ASSERT_EQ(printout_->paints.size(), 1u);
  EXPECT_EQ(printout_->paints[0].technology, DT_RASDISPLAY);
  EXPECT_EQ(printout_->paints[0].dpi, 96);
  preview = zeb::LastPreview();
  EXPECT_FALSE(preview.measuredWithPrinter);
  // 202 * 96 / 25.4 is about 763.5 and 289 * 96 / 25.4 about 1092.3, giving 763 by 1092. This
  // differs by one pixel each way from the printer's preview, so the two sources cannot be
  // confused.
  EXPECT_EQ(preview.pageRect, (RECT{0, 0, 763, 1092}));  // 202 x 289 mm at 96 per inch
  EXPECT_EQ(preview.width, 763);
  EXPECT_EQ(preview.records.size(), 3u);

  // A page that fails leaves no preview behind.
  printout_->failPaint = true;
  EXPECT_EQ(service_->Preview(Printout()), E_ABORT);
  EXPECT_EQ(zeb::LastPreview().pagesDrawn, 0u);
  EXPECT_TRUE(zeb::LastPreview().pixels.empty());
}

}  // namespace
