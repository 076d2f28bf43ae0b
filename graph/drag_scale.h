// The axis controls of the graph windows: CDragScale, the OWL window that has the host make an
// axis control and adopts the control's window; GraphDragScale, the sender that announces what
// a control reports (MsgBeginDrag, MsgEndDrag, MsgScalingChanged, MsgAutoScale); and
// GraphDragScaleWindow, which joins the two and observes the control (IDragScaleObserver).
//
//   GraphDragScaleWindow* x = MakeDragScaleWindow(this, kDomainAxisControlStyle, DomainAxisId,
//                                                 0, -1);
//   x->AddReceiver(drawerReceiver);   // created with this window; x->GetAxis() then
#pragma once

#include <string>

#include "graph/axis_transform.h"
#include "graph/message_system.h"
#include "platform/com/unknown.h"
#include "platform/owl/window.h"
#include "sdk/axis.h"

namespace MGraph1 {

// NoDeleteUnknownImp1<I>: IUnknown for an interface implemented by an object someone else
// owns: AddRef and Release answer 1 and delete nothing; QueryInterface gives the object for
// IUnknown and I.
template <class I>
class NoDeleteUnknownImp1 : public I {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IUnknown::kIid || iid == I::kIid) {
      *out = static_cast<I*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

// CDragScale: the OWL window of one host axis control.
class CDragScale : public TWindow {
 public:
  CDragScale(TWindow* parent, int style, int a, int b, int id);

  // Create(): the host makes the control as a child of the parent's window; its window becomes
  // this object's, as an alias of a window that is fully created. True also when there is no
  // control (no factory, a refusal, no IOleWindow): the window then has no handle.
  bool Create() override;
  // SetUnitsText(): the control's units text.
  virtual void SetUnitsText(const std::u16string& text);

  ComPtr<IAxis> control;
  int style;
  int a;
  int b;
  int id;
};

// GraphDragScale: what an axis control reports, as messages to the sender's receivers.
class GraphDragScale : public MessSys::MessageSender {
 public:
  // OnBeginDrag(), OnEndDrag(): MsgBeginDrag / MsgEndDrag {0, id}.
  virtual HRESULT OnBeginDrag(int32_t id);
  virtual HRESULT OnEndDrag(int32_t id);
  virtual HRESULT OnScalingChanged(int32_t id, const void* ignored,
                                   const AxisTransform* pixelTransform) = 0;
  // OnAutoScale(): nothing here.
  virtual HRESULT OnAutoScale(int32_t id);
  virtual HRESULT Reserved7() { return S_OK; }
  // GetInterval(): (min, max); {0, 1} here.
  virtual void GetInterval(double out[2]);
  virtual bool HasScaleControl() { return false; }
  virtual IAxis* GetAxis() { return nullptr; }
};

class GraphDragScaleWindow : public GraphDragScale,
                             public CDragScale,
                             public NoDeleteUnknownImp1<IDragScaleObserver> {
 public:
  GraphDragScaleWindow(TWindow* parent, int style, int id, int a, int b);
  // Leaves the control's observers, lets go of the window and releases the control.
  ~GraphDragScaleWindow() override;

  // The control's callbacks, each sent as one message.
  HRESULT OnBeginDrag(int32_t id) override;
  HRESULT OnEndDrag(int32_t id) override;
  // OnScalingChanged(): MsgScalingChanged with the control's pixel and unit transforms.
  HRESULT OnScalingChanged(int32_t id, const void* ignored,
                           const AxisTransform* pixelTransform) override;
  // OnAutoScale(): MsgAutoScale {0, id}.
  HRESULT OnAutoScale(int32_t id) override;
  HRESULT Reserved7() override { return S_OK; }
  // GetInterval(): the control's (min, max); (−DBL_MAX, DBL_MAX) when it leaves the pair
  // untouched.
  void GetInterval(double out[2]) override;
  bool HasScaleControl() override { return true; }
  IAxis* GetAxis() override { return control.Get(); }
  // Create(): also joins the control's observers.
  bool Create() override;

  // ReadInterval(): the control's interval when it answered one (min below max, the width
  // finite); false for the untouched pair.
  bool ReadInterval(double& min, double& max);

  bool observerRegistered = false;
};

// MakeDragScaleWindow(): a control window, a child of parent created with it.
GraphDragScaleWindow* MakeDragScaleWindow(TWindow* parent, int style, int id, int a, int b);

}  // namespace MGraph1
