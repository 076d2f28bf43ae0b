// ViewBase: what every analysis window shares as a client of the host framework: an OWL
// window with an event table, whose COM face is the host view object that made it (the
// ZEBOwlDocView<X> attaches itself as the proxy), answering the host's Copy and Print
// command states and its print set-up message, and drawing a size grip in its bottom-right
// corner that resizes the host's frame.
#pragma once

#include <cstdint>

#include "foundation/qmk_string.h"
#include "framework/com_object_root.h"
#include "framework/event_table.h"
#include "framework/proxy_event_handler.h"
#include "platform/owl/dc.h"
#include "platform/owl/window.h"
#include "sdk/zeb_document.h"
#include "sdk/zeb_document_site.h"
#include "sdk/zeb_view.h"

namespace Neuvane {

// The host's commands and message that every view answers.
inline constexpr uint32_t kHostPrintCommand = 0x80170000;
inline constexpr uint32_t kHostPrintAltCommand = 0x80170001;
inline constexpr uint32_t kHostCopyCommand = 0x80170004;
inline constexpr uint32_t kHostPrintSetupMessage = 0x8001000D;

class ViewBase : public TWindow, public ZEBCppEventHandler, public QMK::CComObjectRoot {
 public:
  // The window is made with (parent, title, module). viewClass, hostView and document are
  // kept without references: the host view object holds the first and the last and outlives
  // the window, which it made.
  ViewBase(TWindow* parent, IDocViewClass* viewClass, IDocView2* hostView, IHostDocument* document,
           LPCWSTR title, TModule* module);
  ~ViewBase() override;

  // Both bases have these names: the window's messages and the framework's.
  using TWindow::HandleMessage;
  using TWindow::SendMessage;
  using ZEBCppEventHandler::HandleMessage;
  using ZEBCppEventHandler::SendMessage;

  // The texts of the host's Copy and Print commands for this view.
  virtual QMK::String GetCopyMenuText() = 0;
  virtual QMK::String GetPrintMenuText() = 0;
  // CanPrint(): whether the host print service of the view's document can print.
  virtual bool CanPrint();
  virtual bool CanCopy();
  // CanPrintAlt(): enables the host's second print command; false here.
  virtual bool CanPrintAlt();

  // Draws the size grip, then what TWindow draws.
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  // Inside the grip: HTBOTTOMRIGHT, so that dragging it resizes the host's frame; elsewhere,
  // or while the frame is maximised, TWindow's answer.
  uint EvNCHitTest(const TPoint& screenPoint);

  // GripRect(): the size grip, (W - g, H - g, W, H) in client coordinates, W and H the
  // window's size and g the larger of the scroll bars' widths.
  TRect GripRect() const;
  // FrameMaximised(): whether the window's grandparent (the host's frame around the view's
  // parent) is maximised.
  bool FrameMaximised() const;

  const EventTableEntry* FindTableEntry(const EventTrigger& trigger, void** owner) override;
  void ForEachTableEntry(TableEntryAction& action) override;

  IHostDocument* HostDocument() const { return document_; }
  IDocViewClass* ViewClass() const { return viewClass_; }
  IDocView2* HostView() const { return hostView_; }

 protected:
  // PrintServiceOf(): the print service of the document's site, with a reference; null when
  // there is no document, site or service.
  static ComPtr<IHostPrintService> PrintServiceOf(IHostDocument* document);

  void UpdateCopyCommand(ICommandUI* ui);
  void UpdatePrintCommand(ICommandUI* ui);
  void UpdatePrintAltCommand(ICommandUI* ui);
  // The print service's own set-up; handled whatever came of it.
  HRESULT OnPrintSetupMessage();

 private:
  static const EventTableEntry kEventTable[];

  IDocViewClass* viewClass_;
  IDocView2* hostView_;
  IHostDocument* document_;
  const bool gripPainting_ = true;
  const bool gripSizing_ = true;

  DECLARE_RESPONSE_TABLE(ViewBase);
};

// PrintMenuTextFor(): the Print command's text as the host shows it: a leading "&Print"
// becomes "&Imprimir" under a Spanish user interface (language id whose low byte is 0x0A).
QMK::String PrintMenuTextFor(const QMK::String& text, uint16_t language);

}  // namespace Neuvane
