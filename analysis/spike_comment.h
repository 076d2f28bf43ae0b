// The spike comment: a comment object describing one event of a calculated event channel
// (the detector's event at the selected spike), the show-comment message that hands it to
// the host, and the search for that event among the calculations linked to a channel.
// SpikeDoc::ShowSpikeComment puts them together.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/event_reader.h"
#include "foundation/qmk_string.h"
#include "framework/com_object_root.h"
#include "sdk/kymo_comment.h"
#include "sdk/zeb_messages.h"

namespace Neuvane {

// KymoCommentBase: the comment's data and its slots that are not drawing. The type id and
// type info come from the derived class.
class KymoCommentBase : public IKymoCommentEx, public IQMKComment, public QMK::CComObjectRoot {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  // IKymoCommentEx
  HRESULT GetInfo(int32_t* position, int32_t* channel, uint32_t* flags,
                  IQMKString** text) override;
  HRESULT GetPosition(int32_t* offsetAndRecord) override;
  int32_t GetOffset() override { return offset; }
  uint32_t GetType() override { return type; }
  int32_t GetChannel() override { return channel; }
  uint32_t GetFlags() override { return flags; }
  HRESULT SetFlags(uint32_t value) override;
  HRESULT SetChannel(int32_t reserved, int32_t value) override;
  HRESULT GetPositionPair(int32_t* recordAndOffset) override;
  HRESULT SetPositionProvider(ICommentPositionProvider* provider) override;
  HRESULT GetPositionProvider(ICommentPositionProvider** out) override;
  // GetAbsoluteOffset(): E_FAIL without a provider (nothing to count from).
  HRESULT GetAbsoluteOffset(int64_t* out) override;
  HRESULT SetText(IQMKString* value) override;
  HRESULT GetShowText(uint32_t* out) override;
  HRESULT Reserved21() override { return E_FAIL; }
  HRESULT Reserved22() override { return E_FAIL; }
  HRESULT Reserved23() override { return E_FAIL; }
  bool IsNotLess(IKymoComment* other) override;
  bool IsDifferent(IKymoComment* other) override;
  HRESULT GetTick(int32_t* out) override;
  HRESULT SetTick(int32_t tick) override;
  HRESULT GetTickPosition(TickPosition* out) override;
  // The drawing slots: a comment without a marker (comment_drawing.cpp).
  HRESULT Draw(HDC dc, HDC attributeDC, const CommentDrawInfo* info) override;
  HRESULT HitTest(HDC dc, const CommentDrawInfo* info, const POINT* point, uint32_t reserved,
                  uint32_t* hit) override;
  uint32_t GetColour(bool black) override;
  HRESULT GetBounds(HDC dc, HDC attributeDC, const CommentDrawInfo* info, RECT* out) override;
  HRESULT GetMarkerRect(HDC dc, HDC attributeDC, const CommentDrawInfo* info,
                        RECT* out) override;
  // The popup and animation slots (comment_popup.cpp, comment_animation.cpp). ShowPopup():
  // the popup above the point {x, 10}. Highlight(): nothing to highlight without a marker.
  HRESULT ShowPopup(HWND window, const CommentDrawInfo* info, IQMKString* timeText,
                    ICommentPopupWindow** out, uint32_t reserved) override;
  HRESULT Highlight(HWND window, const CommentDrawInfo* info, uint32_t duration) override;
  HRESULT ShowPopupAtPoint(HWND window, const CommentDrawInfo* info, IQMKString* timeText,
                           ICommentPopupWindow** out, uint32_t reserved,
                           const RECT* anchor) override;
  HRESULT AnimateRectangle(HWND window, const RECT* from, const RECT* to,
                           uint32_t duration) override;
  HRESULT AnimateEllipse(HWND window, const RECT* from, const RECT* to,
                         uint32_t duration) override;
  HRESULT Animate(HWND window, uint32_t mode, const RECT* from, const RECT* to,
                  uint32_t duration) override;

  // IQMKComment
  HRESULT GetTickInfo(int32_t* tick, int32_t* channel, uint32_t* flags,
                      IQMKString** text) override;
  HRESULT GetChannel(int32_t* out) override;

  uint32_t type = 0;
  uint32_t flags = 0;
  int32_t offset = 0;
  int32_t channel = 0;
  QMK::String text;
  uint32_t labelFlags = 0;
  ICommentPositionProvider* positionProvider = nullptr;  // no reference
  int32_t record = 0;

 protected:
  KymoCommentBase() = default;
  // The record of the position: the provider's (-1 when it gives none), else `record`.
  int32_t CurrentRecord();
};

// EventCommentBase: a comment drawn as a marker in its event's colour, with a drop line
// and a label beside it on request (comment_drawing.cpp).
class EventCommentBase : public KymoCommentBase {
 public:
  // Draw(): the label (when labelled and asked for) and the marker.
  HRESULT Draw(HDC dc, HDC attributeDC, const CommentDrawInfo* info) override;
  HRESULT HitTest(HDC dc, const CommentDrawInfo* info, const POINT* point, uint32_t reserved,
                  uint32_t* hit) override;
  // GetColour(): black on request, else the event's colour.
  uint32_t GetColour(bool black) override;
  HRESULT GetBounds(HDC dc, HDC attributeDC, const CommentDrawInfo* info, RECT* out) override;
  // GetMarkerRect(): the marker circle hanging below (x, y), scaled by the attribute DC's
  // dots per inch (at least 1:1).
  HRESULT GetMarkerRect(HDC dc, HDC attributeDC, const CommentDrawInfo* info,
                        RECT* out) override;
  // ShowPopup(): the popup above the marker as the window's DC measures it.
  HRESULT ShowPopup(HWND window, const CommentDrawInfo* info, IQMKString* timeText,
                    ICommentPopupWindow** out, uint32_t reserved) override;
  // Highlight(): an ellipse shrinking onto the marker, when the window shows normally or
  // maximised and the marker's point is not covered by another window.
  HRESULT Highlight(HWND window, const CommentDrawInfo* info, uint32_t duration) override;

  uint32_t colour = 0xFFFFFF;

 private:
  void DrawMarker(HDC dc, HDC attributeDC, const CommentDrawInfo* info);
};

namespace KymoClient {

// EventDataCommentTP: the comment of one event of a calculation.
class EventDataCommentTP : public EventCommentBase {
 public:
  // Placed through recordingData's comment position when given; colour and text come from
  // the draw class of eventTypeId when one is registered.
  EventDataCommentTP(IUnknown* recordingData, const uint8_t* event, int32_t channel,
                     TickPosition eventPosition, uint32_t eventTypeId);

  HRESULT GetTick(int32_t* out) override;  // GetEventTick
  HRESULT SetTick(int32_t tick) override;  // SetEventTick
  uint32_t GetTypeId() override;
  HRESULT GetTypeInfo(uint32_t* typeId, uint32_t* colourOut, uint32_t* reserved) override;
  HRESULT GetTickPosition(TickPosition* out) override;  // GetEventPosition

  TickPosition eventPosition;
};

}  // namespace KymoClient

// ShowComment2Msg: the message that asks the host to show a comment. It holds one
// reference to its comment for its whole life.
class ShowComment2Msg final : public IMessage, public IShowComment2Message {
 public:
  ShowComment2Msg(IKymoCommentEx* comment, uint32_t flags);
  ShowComment2Msg(const ShowComment2Msg&) = delete;
  ShowComment2Msg& operator=(const ShowComment2Msg&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override;

  // IMessage
  HRESULT GetTarget(uint64_t* out) override;
  HRESULT SetValue(const MsgValue* value) override;
  HRESULT GetId(uint32_t* out) override;
  HRESULT GetFlags(uint32_t* out) override;
  HRESULT GetValue(const MsgValue** out) override;
  HRESULT SetSender(const void* value) override;
  HRESULT IsSender(const void* value, VARIANT_BOOL* out) override;
  // Clone(): a new message with the same comment, flags and sender, with one reference.
  HRESULT Clone(IMessage** out);

  // IShowComment2Message
  HRESULT GetComment(IKymoCommentEx** out) override;
  HRESULT GetShowFlags(uint32_t* out) override;

  IKymoCommentEx* comment;  // one reference
  uint32_t flags;
  const void* sender = nullptr;

 private:
  ~ShowComment2Msg();
  std::atomic<ULONG> count_{0};
};

// EventCommentSource: finds the first event at or after a tick among the spike-marker
// calculations linked to a channel, and makes its comment.
class EventCommentSource {
 public:
  EventCommentSource(IRecordingData* recordingData, int32_t record, ChannelRef sourceSpec,
                     int32_t startTick);
  EventCommentSource(const EventCommentSource&) = delete;
  EventCommentSource& operator=(const EventCommentSource&) = delete;

  // NextEvent(): a copy of the next event's bytes (smallest tick; the earlier source on
  // equal ticks); 1 when no source has one.
  HRESULT NextEvent(std::shared_ptr<std::vector<uint8_t>>* out);
  // MakeComment(): the comment of the next event with one reference; 1 when there is none.
  HRESULT MakeComment(IKymoCommentEx** out);

  IRecordingData* recordingData;  // no reference
  int32_t record;
  ChannelRef sourceSpec;
  int32_t startTick;
  int32_t limit = INT32_MAX;
  std::vector<std::unique_ptr<EventReader>> iterators;
  std::vector<int32_t> channels;
  std::vector<std::vector<uint8_t>> candidates;  // [0] reserved; [i] from iterators[i - 1]
  uint32_t chosen = 0;

 private:
  HRESULT MakeIterator(ChannelRef calculation);
};

}  // namespace Neuvane
