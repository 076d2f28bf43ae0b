// The framework's document side (host/framework/document_helper.h, document_class_helper.h,
// view_class_helper.h) under the module's own document bases: the framework document
// aggregated in a module document over a recording, its subject, site and message answers,
// and the framework document class routing commands to the active document first.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/document_class_base.h"
#include "framework/host_data_helpers.h"
#include "framework/msg_id.h"
#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"
#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "platform/class_registry.h"
#include "platform/com_object.h"
#include "sdk/notification_payload.h"
#include "sdk/zeb_document_site.h"
#include "sdk/zeb_view.h"

namespace {

inline constexpr GUID kHelperDocGuid = MakeGuid("{2C9F4E70-51A8-4B3D-8E26-7D0A1F5C3B91}");
inline constexpr GUID kHelperCategory = MakeGuid("{2C9F4E70-51A8-4B3D-8E26-7D0A1F5C3B92}");
template <unsigned Index>
using HelperId = MsgIdClass<kHelperDocGuid, Index>;
constexpr unsigned kSharedCommand = 5;  // in the documents' and the class's tables
constexpr unsigned kClassCommand = 7;   // in the class's table only
constexpr unsigned kNote = 6;

class HelperDocument final : public KymoChildDocument {
 public:
  static constexpr GUID kClassGuid = kHelperDocGuid;
  HelperDocument(IUnknown* host, ICustomDocClass* documentClass, uint32_t flags)
      : KymoChildDocument(nullptr, host, documentClass, flags) {}
  ~HelperDocument() override { diedWith = RefCount(); }
  static void RegisterCommands(ClassMessageHandlerRecord&) {}

  static const EventTableEntry kTable[];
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

const EventTableEntry HelperDocument::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&HelperDocument::OnCommand>(HelperId<kSharedCommand>::GetId),
    EventTableEnd(),
};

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
  HRESULT ObserveSubject(ISubject* subject) override {
    return subject->Subscribe(this, HelperId<kNote>::Id(), 0);
  }
  HRESULT Notify(ISubject*, uint32_t id, uint32_t size, const void* data) override {
    ChannelRef ref{};
    if (id == HelperId<kNote>::Id() && UnpackPayload(data, size, ref.index, ref.kind))
      received.push_back(ref);
    return S_OK;
  }
  std::vector<ChannelRef> received;
};

class DocumentHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoRegisterClassObject(CLSID_ZEBFrameWork, zeb::FrameworkClassObject(),
                                    CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
    hostObjects_ = platform::ComModule::LockCount();
    recording_ = Kymora::RecordingDocument::Make(
        std::move(Kymora::MakeSyntheticRecording({.records = 1}).recording));
    class_ = ComPtr<HelperClass>(new HelperClass);
  }
  void TearDown() override {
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
    EXPECT_EQ(class_->CreateDocument(nullptr, static_cast<IKymoDataDocument*>(recording_.Get()),
                                     flags, document.Out()),
              S_OK);
    return document;
  }
  IUnknown* ClassUnknown() const { return static_cast<ICustomDocClass*>(class_.Get()); }
  static HelperDocument* Own(const ComPtr<ICustomDocument>& document) {
    return static_cast<HelperDocument*>(document.Get());
  }

  DWORD cookie_ = 0;
  ULONG hostObjects_ = 0;
  ComPtr<Kymora::RecordingDocument> recording_;
  ComPtr<HelperClass> class_;
};

TEST_F(DocumentHelperTest, TheFrameworkDocumentIsThePartOfTheModuleDocumentTheHostSees) {
  ComPtr<ICustomDocument> document = NewDocument(1u << 30);
  ASSERT_TRUE(document);
  HelperDocument* own = Own(document);
  ASSERT_NE(own->FrameworkDocument(), nullptr);
  EXPECT_TRUE(zeb::IsFrameworkDocument(document.Get()));

  // Interfaces the module document lacks are its framework part's, with one identity.
  IHostDocument* host = own->GetHostDocument();
  ASSERT_NE(host, nullptr);
  ComPtr<ICustomDocument> back;
  ASSERT_EQ(host->QueryInterface(ICustomDocument::kIid, back.OutVoid()), S_OK);
  EXPECT_EQ(back.Get(), document.Get());

  // The recording's services are cached: the real recording object and its data.
  EXPECT_EQ(own->RecordingObject(), static_cast<IRecordingObject*>(&recording_->Object()));
  EXPECT_NE(own->RecordingData(), nullptr);
  EXPECT_EQ(own->Service8(), nullptr) << "not built yet: refused, not faked";
  QMK::UnitsAndPrefix units;
  EXPECT_TRUE(GetChannelUnits(own->RecordingObject(), 0, units));
  EXPECT_EQ(units.units, u"V");
  EXPECT_EQ(units.prefix, u'm');
  EXPECT_TRUE(GetChannelUnits(own->RecordingObject(), 1, units));
  EXPECT_EQ(units.prefix, 0);
  EXPECT_FALSE(GetChannelUnits(own->RecordingObject(), 2, units)) << "no such channel";
  EXPECT_EQ(units.units, u"");

  // The site: a print service that says no, and help that is recorded.
  auto* site = static_cast<IDocumentSite*>(own->GetDocumentSite());
  ASSERT_NE(site, nullptr);
  ComPtr<IHostPrintService> print;
  ASSERT_EQ(site->GetPrintService(print.Out()), S_OK);
  VARIANT_BOOL canPrint = VARIANT_TRUE;
  EXPECT_EQ(print->CanPrint(&canPrint), S_OK);
  EXPECT_EQ(canPrint, VARIANT_FALSE);
  EXPECT_EQ(print->Print(nullptr, 1), E_POINTER);
  EXPECT_EQ(site->OpenHelpFile(QMK::String(u"NeuvaneHelp.chm").Rep()), S_OK);
  EXPECT_EQ(site->OpenHelpFile(nullptr), E_POINTER);
  EXPECT_EQ(zeb::HelpRequests(), std::vector<std::u16string>{u"NeuvaneHelp.chm"});

  // Notifications the document fires reach the observers of its subject, 8 bytes each.
  ComPtr<ISubject> subject;
  ASSERT_EQ(document->QueryInterface(ISubject::kIid, subject.OutVoid()), S_OK);
  ComPtr<IObserver> observer = ComPtr<IObserver>::Adopt(NoteObserver::Create());
  ASSERT_EQ(subject->AttachObserver(observer.Get()), S_OK);
  NotificationRecord note{HelperId<kNote>::Id(), {}};
  const ChannelRef ref{3, kChannelKindDocument};
  std::memcpy(note.data, &ref, sizeof ref);
  own->FireNotification(note);
  own->FireNotification(NotificationRecord{HelperId<kNote + 1>::Id(), {}});  // nobody's
  const auto& received = static_cast<NoteObserver*>(observer.Get())->received;
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], ref);
  EXPECT_EQ(subject->FireNotification(note.id, nullptr), E_POINTER);
  subject->DetachObserver(observer.Get());
  subject.Reset();

  // Messages the document's table does not take end at the framework part: the open-view
  // request is answered there, a bad one with its error.
  struct Case {
    const char* name;
    uint32_t id;
    const MsgValue* value;
    HRESULT answer;
  };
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
  EXPECT_EQ(zeb::OpenViewCount(document.Get()), 0u);

  document->Close();
  back.Reset();
  // The document holds the last reference to its class: the class goes first as the document
  // is freed, and the framework document, freed after it, still reaches its framework class.
  class_.Reset();
  document.Reset();
  EXPECT_EQ(HelperDocument::diedWith, QMK::CComObjectRoot::kDestroyedCount);
}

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
  IUnknown* out = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(documentHelper->CreateFrameworkDocument(ClassUnknown(), nullptr, nullptr, 0, &out),
            E_INVALIDARG)
      << "a framework document is only ever part of a module document";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(documentHelper->CreateFrameworkDocument(ClassUnknown(), nullptr, nullptr, 0, nullptr),
            E_POINTER);
  void* helper = reinterpret_cast<void*>(1);
  EXPECT_EQ(viewClassHelper->CreateViewClassHelper(ClassUnknown(), IHostViewClass::kIid, &helper),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(helper, nullptr);
  // Stand-alone, a helper answers as asked.
  ASSERT_EQ(viewClassHelper->CreateViewClassHelper(nullptr, IHostViewClass::kIid, &helper), S_OK);
  auto* host = static_cast<IHostViewClass*>(helper);
  EXPECT_EQ(host->OnViewActivated(nullptr), E_POINTER);
  EXPECT_EQ(host->OnClassConnected(), S_OK);
  EXPECT_TRUE(zeb::ViewClassConnected(host));
  host->Release();
  // Host calls on objects that are no framework documents answer, never crash.
  EXPECT_EQ(zeb::OpenView(nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(zeb::CloseViews(ClassUnknown()), 0u);
  EXPECT_EQ(zeb::ActiveDocumentOf(nullptr), nullptr);
}

}  // namespace
