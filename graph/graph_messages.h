// The catalogue of the graph library's messages (MessSys) with their payloads: what a drawer
// sends while it paints, when an interval changed and when the mouse hovered or left; what the
// graph menu tells its items; and what an axis control reports through its drag-scale window.
#pragma once

#include <list>

#include "graph/axis_transform.h"
#include "graph/graph_records.h"
#include "graph/message_system.h"
#include "platform/owl/geometry.h"

namespace MGraph1 {

struct GraphMenuItemState;

// RedrawInfo: what the begin-redraw message points to, valid only during the Send.
struct RedrawInfo {
  int width = 0;  // of the rectangle being painted
  int height = 0;
  TRect plotRect;
  double domainMin = 0.0;
  double domainMax = 0.0;
  double rangeMin = 0.0;
  double rangeMax = 0.0;
};

// The window id in a drawer's messages is its owner window's Attr.Id, 0 without one.

// At the start of every Paint, on the redraw sender.
struct MsgGraph2DDrawerNotifyBeginRedraw : MessSys::Message {
  MsgGraph2DDrawerNotifyBeginRedraw(int windowId_, const RedrawInfo* info_)
      : windowId(windowId_), info(info_) {}
  int windowId;
  const RedrawInfo* info;
};

// At the end of every Paint, on the redraw sender.
struct MsgGraph2DDrawerNotifyEndRedraw : MessSys::Message {
  explicit MsgGraph2DDrawerNotifyEndRedraw(int windowId_) : windowId(windowId_) {}
  int windowId;
};

// After a new x interval was applied, on the scale sender; GetDomain reads it.
struct MsgGraph2DDrawerOnDomainChanged : MessSys::Message {
  explicit MsgGraph2DDrawerOnDomainChanged(int windowId_) : windowId(windowId_) {}
  int windowId;
};

// After a new y interval was applied, on the scale sender; GetRange reads it.
struct MsgGraph2DDrawerOnRangeChanged : MessSys::Message {
  explicit MsgGraph2DDrawerOnRangeChanged(int windowId_) : windowId(windowId_) {}
  int windowId;
};

// After a mouse move changed an annotation, on the mouse sender: the hints collected.
struct MouseTrackHintMsg : MessSys::Message {
  MouseTrackHintMsg(int windowId_, const std::list<HintInfo>* hints_)
      : windowId(windowId_), hints(hints_) {}
  int windowId;
  const std::list<HintInfo>* hints;
  int reserved = -1;
};

// The mouse left the graph window, on the mouse sender.
struct MouseLeaveMsg : MessSys::Message {
  explicit MouseLeaveMsg(int windowId_) : windowId(windowId_) {}
  int windowId;
};

// To a graph menu item's receiver just before the popup menu is built: the receiver may
// change the item's visible, enabled and check-mark flags.
struct PreDisplayMenuMessage : MessSys::Message {
  PreDisplayMenuMessage(int itemId_, GraphMenuItemState* state_) : itemId(itemId_), state(state_) {}
  int itemId;
  GraphMenuItemState* state;
};

// To a graph menu item's receiver after the user chose the item.
struct OnMenuItemMessage : MessSys::Message {
  explicit OnMenuItemMessage(int itemId_) : itemId(itemId_) {}
  int itemId;
};

// An axis control's drag began (axisId: AxisId).
struct MsgBeginDrag : MessSys::Message {
  explicit MsgBeginDrag(int axisId_) : axisId(axisId_) {}
  int reserved = 0;
  int axisId;
};

// The drag ended.
struct MsgEndDrag : MessSys::Message {
  explicit MsgEndDrag(int axisId_) : axisId(axisId_) {}
  int reserved = 0;
  int axisId;
};

// The axis control changed its scaling: its pixel and unit transforms, read during the Send.
struct MsgScalingChanged : MessSys::Message {
  MsgScalingChanged(const AxisTransform* pixelTransform_, const AxisTransform* unitTransform_,
                    int axisId_)
      : pixelTransform(pixelTransform_), unitTransform(unitTransform_), axisId(axisId_) {}
  int reserved = 0;
  const AxisTransform* pixelTransform;
  const AxisTransform* unitTransform;
  int axisId;
};

// The user asked the axis control for auto-scaling.
struct MsgAutoScale : MessSys::Message {
  explicit MsgAutoScale(int axisId_) : axisId(axisId_) {}
  int reserved = 0;
  int axisId;
};

}  // namespace MGraph1
