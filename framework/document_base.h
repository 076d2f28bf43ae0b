// The client-document bases: ZEBEventHandlerT<1>, the COM face of an event table that
// documents and document classes embed; ZEBDocument, the client document over the framework
// document; KymoChildDocument, the document that lives in a host data document.
#pragma once

#include <cstdint>

#include "foundation/qmk_string.h"
#include "framework/com_object_root.h"
#include "framework/event_table.h"
#include "framework/message_handler.h"
#include "sdk/recording_services.h"
#include "sdk/zeb_document.h"

template <int N>
class ZEBEventHandlerT;

// NotificationRecord: a notification a document fires to its observers: the id and 8 data
// bytes laid out as the id defines (a ChannelRef for the host's calculation notifications).
struct NotificationRecord {
  uint32_t id;
  uint8_t data[8];
};
static_assert(sizeof(NotificationRecord) == 12, "id and data bytes without padding");

// ZEBEventHandlerT<1>: commands, notifications and messages answered from the own table, and
// the message handler's children after it. The final class supplies IUnknown.
template <>
class ZEBEventHandlerT<1> : public IZEBCommandHandler,
                            public IObserver,
                            public ZEBEventHandlerBase,
                            public ZEBMessageHandler {
 public:
  HRESULT ExecuteCommand(uint32_t id) override { return ZEBEventHandlerBase::ExecuteCommand(id); }
  HRESULT UpdateCommandUI(uint32_t id, ICommandUI* ui) override {
    return ZEBEventHandlerBase::UpdateCommandUI(id, ui);
  }
  HRESULT HandleCommand(uint32_t id, uint32_t kind, void* object, uint64_t value) override {
    return ZEBEventHandlerBase::HandleCommand(id, kind, object, value);
  }

  // Every observer entry of the table subscribes to the subject. S_FALSE for none.
  HRESULT ObserveSubject(ISubject* subject) override;
  // Notify(): the observer entry of the id; its failure is answered (a handler that refused,
  // data too short for it), anything else is S_OK.
  HRESULT Notify(ISubject* subject, uint32_t id, uint32_t dataSize, const void* data) override;

  // The own table, then the children in order: 1 when handled, else 0. Also the table
  // core's dispatch, so messages sent to the core take the same way.
  HRESULT HandleMessage(IMessage* message) override;

 protected:
  // Makes sure the observer registry exists, so the destructor can leave every subject.
  ZEBEventHandlerT();
  ~ZEBEventHandlerT() override;

  HRESULT HandleOwnMessage(IMessage* message);
};

// ZEBDocument: the client document. It aggregates the framework document object, which
// answers every interface the document does not, and which outlives the six interfaces
// cached from it (kept without references).
class ZEBDocument : public ICustomDocument2, public ZEBEventHandlerT<1>, public QMK::CComObjectRoot {
 public:
  // reserved is not used; documentClass is held.
  ZEBDocument(void* reserved, IUnknown* hostObject, ICustomDocClass* documentClass,
              uint32_t flags);
  ~ZEBDocument() override;

  // A derived document may answer its own interfaces first and chain to
  // QueryDocumentInterface.
  HRESULT QueryInterface(REFIID iid, void** out) override { return QueryDocumentInterface(iid, out); }
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }
  HRESULT QueryDocumentInterface(REFIID iid, void** out);

  HRESULT GetName(BSTR* inOut) override;
  HRESULT IsEnabled(VARIANT_BOOL* out) override;
  HRESULT Close() override;
  HRESULT GetExtension(IUnknown** out) override;
  HRESULT GetFlags(uint32_t* out) override;
  HRESULT GetHostInterface(IUnknown** out) override;
  HRESULT GetPersistObject(uint32_t flag, uint32_t kind, int32_t* outValue, void** out) override;
  HRESULT SetLabel(uint32_t reserved, IQMKString* label) override;
  HRESULT GetLabel(uint32_t reserved, IQMKString** out) override;
  HRESULT GetTag(uint32_t* out) override;
  HRESULT SetTag(uint32_t tag) override;
  HRESULT OnDocumentLoaded() override { return S_OK; }
  HRESULT Hook15() override { return S_OK; }
  HRESULT Hook16() override { return S_OK; }
  HRESULT Hook17() override { return S_OK; }

  // Unhandled messages go on to the framework document; it observes first.
  HRESULT HandleMessage(IMessage* message) override;
  HRESULT ObserveSubject(ISubject* subject) override;
  HRESULT Notify(ISubject* subject, uint32_t id, uint32_t dataSize, const void* data) override;

  // The framework document's IHostDocument, null without a framework document.
  IHostDocument* GetHostDocument();
  // Slot 5 of GetHostDocument(), null without one.
  IUnknown* GetDocumentSite();
  // FireNotification(): hands the record to the framework document's subject, which tells
  // the document's observers; nothing without a framework document.
  void FireNotification(const NotificationRecord& record);

  IUnknown* FrameworkDocument() const { return frameworkDocument_.Get(); }
  // The IHostDocument of the host object given at creation, null when it has none.
  IHostDocument* HostObjectDocument() const { return hostObjectDocument_; }
  ICustomDocClass* DocumentClass() const { return documentClass_.Get(); }
  const QMK::String& Name() const { return name_; }

 protected:
  QMK::String name_;

 private:
  // The framework document's interface I, asked once; null without it.
  template <class I>
  I* FromFramework(I*& cache);

  ComPtr<IUnknown> frameworkDocument_;
  uint32_t flags_;
  uint32_t tag_ = 0;
  QMK::String label_;
  IMessageHandler* frameworkHandler_ = nullptr;
  IObserver* frameworkObserver_ = nullptr;
  ISubject* frameworkSubject_ = nullptr;
  IHostDocument* hostDocument_ = nullptr;
  IUnknown* hostInterface_ = nullptr;  // owned by the host object
  IUnknown* documentSite_ = nullptr;
  IHostDocument* hostObjectDocument_ = nullptr;  // the host object outlives its documents
  ComPtr<ICustomDocClass> documentClass_;
  ComPtr<IHostDocumentClass> documentClassHost_;
};

// KymoChildDocument: a client document inside a host data document. The data document is
// held; its services are kept as plain pointers that stay valid while it lives, so Close
// forgets them all with it.
class KymoChildDocument : public ZEBDocument {
 public:
  KymoChildDocument(void* reserved, IUnknown* hostObject, ICustomDocClass* documentClass,
                    uint32_t flags);
  ~KymoChildDocument() override = default;

  HRESULT Close() override;

  IKymoDataDocument* DataDocument() const { return dataDocument_.Get(); }
  IRecordingObject* RecordingObject() const { return recordingObject_; }
  IDocumentService21* Service21() const { return service21_; }
  IUnknown* Service52() const { return service52_; }
  IUnknown* Service50() const { return service50_; }
  IUnknown* Service51() const { return service51_; }
  IUnknown* Service8() const { return service8_; }
  IUnknown* Service65() const { return service65_; }
  ISelectionChannels* Service8Channels() const { return service8Channels_; }
  IRecordingData* RecordingData() const { return recordingData_; }

 private:
  void ObtainServices();
  void ForgetServices();

  ComPtr<IKymoDataDocument> dataDocument_;
  IRecordingObject* recordingObject_ = nullptr;
  IDocumentService21* service21_ = nullptr;
  IUnknown* service52_ = nullptr;
  IUnknown* service50_ = nullptr;
  IUnknown* service51_ = nullptr;
  IUnknown* service8_ = nullptr;
  IUnknown* service65_ = nullptr;
  ISelectionChannels* service8Channels_ = nullptr;
  IRecordingData* recordingData_ = nullptr;
};
