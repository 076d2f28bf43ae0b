// A module for the host's document and view round trip, built from the module's own code:
// one document class (RoundTripDocument over a recording, with a command, a message it sends
// itself and a command that asks for a view) and two view classes (one its documents can
// show, one that requires an interface they lack). Class objects are made on registration
// and let go at unload. tests/host/round_trip_test.cpp drives it.
#include <atomic>
#include <cstdio>

#include "framework/command_helpers.h"
#include "framework/document_class_base.h"
#include "framework/event_table.h"
#include "framework/framework_access.h"
#include "framework/msg_id.h"
#include "framework/view_base.h"
#include "module/class_object_list.h"
#include "module/module_entry.h"
#include "tests/host/testmodule/round_trip_ids.h"

namespace {

using namespace round_trip;

// Tells the host a number by naming an id with its hexadecimal text.
void ReportToHost(uint32_t id, uint32_t value) {
  if (IMsgIdService* ids = MsgIdService()) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    ids->SetIdName(0, id, QMK::String(text, 0).Rep());
  }
}

class RoundTripView;

class RoundTripDocument final : public KymoChildDocument, public IRoundTripDocument {
 public:
  static constexpr GUID kClassGuid = kDocumentGuid;

  RoundTripDocument(IUnknown* hostObject, ICustomDocClass* documentClass, uint32_t flags)
      : KymoChildDocument(nullptr, hostObject, documentClass, flags) {}
  ~RoundTripDocument() override {
    ReportToHost(kDocumentDiedWithId, static_cast<uint32_t>(RefCount()));
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IRoundTripDocument::kIid) {
      *out = static_cast<IRoundTripDocument*>(this);
      AddRef();
      return S_OK;
    }
    return QueryDocumentInterface(iid, out);
  }
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  HRESULT GetEchoes(uint32_t* out) override {
    if (!out) return E_POINTER;
    *out = echoes_;
    return S_OK;
  }

  static const EventTableEntry kTable[];
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
  }

  // Ping counts in the tag and sends the document its own echo message.
  void OnPing() {
    uint32_t tag = 0;
    GetTag(&tag);
    SetTag(tag + 1);
    SendValueMessage(
        MsgValueRecord::Id(MsgIdClass<kDocumentGuid, kEchoMessage>::Id(), 0, kEchoValue), 0);
  }
  HRESULT OnEcho(uint32_t value) {
    echoes_ += value;
    return S_OK;
  }
  void OnOpenView();

  static void RegisterCommands(ClassMessageHandlerRecord& record) {
    if (!record.handler) return;
    for (unsigned index : {kPingCommand, kOpenViewCommand}) {
      ComPtr<IZEBCommand> command;
      const uint32_t id = uint32_t{ClassNumber<kDocumentGuid>()} << 16 | index;
      CreateMenuCommand(command, id, ModuleInstance(), 100 + index, u"Round trip|Command");
      if (command) record.handler->AddCommand(command.Get());
    }
  }

 private:
  uint32_t echoes_ = 0;
};

const EventTableEntry RoundTripDocument::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&RoundTripDocument::OnPing>(MsgIdClass<kDocumentGuid, kPingCommand>::GetId),
    ExecuteEntry<&RoundTripDocument::OnOpenView>(
        MsgIdClass<kDocumentGuid, kOpenViewCommand>::GetId),
    MessageEntry<&RoundTripDocument::OnEcho>(MsgIdClass<kDocumentGuid, kEchoMessage>::GetId),
    EventTableEnd(),
};

std::atomic<uint32_t> viewWindowsMade{0};

// The view window: an OWL child window of the host's frame.
class RoundTripView : public TWindow, public ZEBCppEventHandler {
 public:
  static constexpr GUID kViewGuid = round_trip::kViewGuid;
  static constexpr const GUID* kRequiredInterfaces[] = {&IHostDocument::kIid,
                                                        &IRoundTripDocument::kIid};
  static const char16_t* GetViewName() { return u"Round Trip View"; }

  RoundTripView(TWindow* parent, IDocViewClass*, IDocView2*, IHostDocument*, TModule* module)
      : TWindow(parent, u"Round Trip View", module) {
    ReportToHost(kViewWindowsMadeId, ++viewWindowsMade);
  }

  static const EventTableEntry kTable[];
  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override {
    return FindOwnTableEntry(kTable, trigger, this, owner);
  }
  void ForEachTableEntry(TableEntryAction& action) override {
    ForEachEventTableEntry(kTable, action);
  }
  void OnViewCommand() { ReportToHost(kViewCommandsId, ++viewCommands); }

  static inline std::atomic<uint32_t> viewCommands{0};
};

const EventTableEntry RoundTripView::kTable[] = {
    EventTableHeader(),
    ExecuteEntry<&RoundTripView::OnViewCommand>(
        MsgIdClass<round_trip::kViewGuid, kViewCommand>::GetId),
    EventTableEnd(),
};

// A view no document of this module can show.
class NeedyView : public RoundTripView {
 public:
  static constexpr GUID kViewGuid = kNeedyViewGuid;
  static constexpr const GUID* kRequiredInterfaces[] = {&IHostDocument::kIid, &kMissingIid};
  static const char16_t* GetViewName() { return u"Needy View"; }
  using RoundTripView::RoundTripView;
};

// The view object, which tells the host the count it dies with.
class RoundTripViewObject final : public ZEBOwlDocView<RoundTripView> {
 public:
  using ZEBOwlDocView::ZEBOwlDocView;
  ~RoundTripViewObject() override {
    ReportToHost(kViewObjectDiedWithId, static_cast<uint32_t>(RefCount()));
  }
};

using RoundTripViewClass = ZEBOwlDocViewClass<RoundTripViewObject>;
using NeedyViewClass = ZEBOwlDocViewClass<ZEBOwlDocView<NeedyView>>;
using RoundTripDocumentClass = ZEBDocumentClass<RoundTripDocument>;

// Asks the host for a view of this document, as the analysis document's view commands do.
void RoundTripDocument::OnOpenView() {
  SendValueMessage(MsgValueRecord::Id(FixedMessageId::kOpenViewRequest, 0,
                                      MsgIdClass<round_trip::kViewGuid, 1>::Id()),
                   0);
}

// LazyClassObject<T>: a class object made when the registration first asks for it and held
// (one reference) until the module unloads, after the host dropped its own.
template <class T>
class LazyClassObject final : public ZEBClassObject {
 public:
  template <class Make>
  explicit LazyClassObject(Make make) : make_(make) {}
  ~LazyClassObject() {
    if (object_) object_->Release();
  }
  IZEBClassObject* GetClassObject() override {
    if (!object_) {
      object_ = make_();
      object_->AddRef();
    }
    return object_;
  }

 private:
  T* (*make_)();
  T* object_ = nullptr;
};

// Constructed in this order, registered newest first: the views, then the document class.
LazyClassObject<RoundTripDocumentClass> documentClass(+[] {
  return new RoundTripDocumentClass(u"Round Trip Document", &kDocumentCategory, 1, 0);
});
LazyClassObject<RoundTripViewClass> viewClass(+[] {
  return new RoundTripViewClass(nullptr, &kDocumentCategory, 1, u"Round trip view");
});
LazyClassObject<NeedyViewClass> needyViewClass(+[] {
  return new NeedyViewClass(nullptr, &kDocumentCategory, 1, nullptr);
});

}  // namespace
