// The framework document: what the document helper (type 0x80000011) makes inside every
// module document (aggregated, the module document being the outer object). It is the
// document's subject of notifications, its host side (IHostDocument with the document site,
// the print service and help) and the last handler of its messages, where it answers the
// open-view request 0x80010000 by making a view through the matching view class in a frame.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/framework/document_class_helper.h"
#include "host/framework/frame_site.h"
#include "host/framework/host_documents.h"
#include "host/framework/own_class_object.h"
#include "platform/com/com_object.h"
#include "sdk/host_colours.h"
#include "sdk/zeb_document.h"
#include "sdk/zeb_document_site.h"
#include "sdk/zeb_view.h"

namespace zeb {

// OpenViewCommandHandler(): the command handler of view, with a reference, while a framework
// document keeps the view open; null otherwise (also for a view that has gone).
ComPtr<IZEBCommandHandler> OpenViewCommandHandler(IDocView2* view);

// What the sites and print services were asked and drew (host_documents.cpp keeps it).
void RecordHelpRequest(const std::u16string& fileName);
void CountPrintRequest();
void CountPrintSetupRequest();
void RecordPreview(PrintPreview preview);

// HostPrintService: prints to the profile's default printer (win.ini "windows", "device"),
// whose DC writes its pages into a PDF file (zeb::SetPrintOutputPath), and previews into a
// bitmap at the screen's resolution (zeb::LastPreview). Pages are counted from 0.
class HostPrintService final : public platform::ComObject<HostPrintService, IHostPrintService> {
 public:
  // Prints every page the printout has (flag 1: only those its IZEBPrintoutType selects), one
  // printer page each, into one document titled like the printout. kNoDefaultPrinter without a
  // default printer; S_FALSE, with no file made, when no page is to be printed; a page's
  // failure aborts the document and is answered. The file appears only once the document is
  // complete: a failed print leaves a file already at the output path as it was.
  HRESULT Print(IZEBPrintout* printout, uint32_t flag) override;
  // Draws the first page into a bitmap of the page at the screen's resolution, measured with
  // the default printer (the screen without one); S_FALSE when the printout has no page.
  HRESULT Preview(IZEBPrintout* printout) override;
  // VARIANT_TRUE exactly when the profile names a default printer that can be opened.
  HRESULT CanPrint(VARIANT_BOOL* out) override;
  // There is no print set-up dialog: the request is counted (zeb::PrintSetupRequests) and
  // answered E_NOTIMPL.
  HRESULT Invoke() override;
};

// DocumentSite: one per framework document, living as long as it; also the document's colour
// service (host_colours.h).
class DocumentSite final
    : public platform::ComObject<DocumentSite, IDocumentSite, IHostColourService> {
 public:
  HRESULT GetPrintService(IHostPrintService** out) override;
  // Help has no viewer here: the request is recorded (zeb::HelpRequests) and answered S_OK.
  HRESULT OpenHelpFile(IQMKString* fileName) override;
  HRESULT GetColour(uint32_t index, COLORREF* colour) override;
};

class FrameworkDocument final : public platform::ComObject<FrameworkDocument, IHostDocument,
                                                           ISubject, IMessageHandler, IObserver> {
 public:
  // outer: the module document; documentClass: its framework class, or null when the
  // module's class has none (then commands never reach this document through a class).
  FrameworkDocument(IUnknown* outer, FrameworkDocumentClass* documentClass, bool option);
  ~FrameworkDocument() override;

  // IHostDocument
  HRESULT GetDocumentSite(IUnknown** out) override;
  HRESULT QueryCloseView(IDocView2* view, VARIANT_BOOL* out) override;
  // The view is forgotten with its frame, which goes once the view's window has gone.
  HRESULT CloseView(IDocView2* view) override;
  // The view's document becomes its class's active document.
  HRESULT ActivateView(IDocView2* view) override;

  // ISubject: subscriptions live in the framework's observer registry.
  HRESULT FireNotification(uint32_t id, const void* data) override;
  HRESULT AttachObserver(IObserver* observer) override;
  HRESULT DetachObserver(IObserver* observer) override;
  HRESULT Subscribe(IObserver* observer, uint32_t id, uint32_t reserved) override;

  // IMessageHandler: the open-view request only. A handled request answers 1; one that
  // cannot be met answers its failure, which ends the message's route.
  HRESULT HandleMessage(IMessage* message) override;
  HRESULT AddChild(IMessageHandler* child) override;
  HRESULT RemoveChild(IMessageHandler* child) override;
  HRESULT SetParent(IMessageHandler* parent) override;
  HRESULT GetOrigin(IMessageHandler** out) override;
  bool ShouldHandle(IMessage* message) override;

  // IObserver: the module document tells its framework part first; nothing is kept.
  HRESULT ObserveSubject(ISubject* subject) override;
  HRESULT Notify(ISubject* subject, uint32_t id, uint32_t dataSize, const void* data) override;

  // OpenView(): a view of the view class of viewTypeId over this document, in a new frame.
  // CLASS_E_CLASSNOTAVAILABLE when no view class has the id, E_NOINTERFACE when the document
  // lacks an interface the class requires, else the failure of the class or the window.
  HRESULT OpenView(uint32_t viewTypeId);
  // CloseViews(): closes every open view (newest first); the number closed.
  size_t CloseViews();
  size_t ViewCount() const;
  // The frames' window handles, oldest view first.
  std::vector<HWND> ViewFrames() const;
  // The open views, oldest first, each held.
  std::vector<ComPtr<IDocView2>> ViewObjects() const;
  // ActivateOpenView(): the open view at index (oldest first) is told it became active;
  // E_INVALIDARG for an index past the open views.
  HRESULT ActivateOpenView(size_t index);

  // The module document's command handler with a reference, or null.
  ComPtr<IZEBCommandHandler> CommandHandler();
  FrameworkDocumentClass* DocumentClass() const { return class_.Get(); }
  // The module document this framework document is a part of.
  IUnknown* ModuleDocument() const { return Outer(); }
  bool Option() const { return option_; }
  uint32_t NotificationsSeen() const { return notifications_; }

  // Find(): the framework document behind an object (asked for its IHostDocument), or null.
  static FrameworkDocument* Find(IUnknown* object);

 private:
  IUnknown* SubjectKey() { return static_cast<IUnknown*>(static_cast<ISubject*>(this)); }

  struct OpenViewEntry {
    ComPtr<IDocView2> view;
    ComPtr<HostFrameSite> frame;
  };

  ComPtr<FrameworkDocumentClass> class_;  // held: it may outlive the module's class
  ComPtr<DocumentSite> site_;
  const bool option_;
  mutable std::mutex mutex_;
  std::vector<OpenViewEntry> views_;
  uint32_t nextViewId_ = 1;
  uint32_t notifications_ = 0;
};

class DocumentHelperObject final : public OwnClassObject<IDocumentHelper> {
 public:
  DocumentHelperObject() : OwnClassObject(FrameworkTypeId::kDocumentHelper, u"Document Helper") {}
  // *out: the framework document's non-delegating IUnknown, aggregated in outer, with one
  // reference. E_INVALIDARG without an outer object: the framework document is only ever a
  // part of a module document.
  HRESULT CreateFrameworkDocument(IUnknown* documentClass, IUnknown* hostObject, IUnknown* outer,
                                  VARIANT_BOOL option, IUnknown** out) override;
};

}  // namespace zeb
