// Comments in the host's recording view: the comment object the host draws and orders
// (IKymoCommentEx, IQMKComment), the popup window a comment opens with its text, the message
// that asks the host to show one, the position provider a shown comment is attached to and the
// event source of a calculation from which a comment's event is read.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/gdi/gdi_types.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/recording_services.h"

// ICommentPositionProvider: the host object that places an attached comment: its record and
// the tick base its offset counts from.
struct ICommentPositionProvider : IUnknown {
  static constexpr IID kIid = MakeGuid("{3F1C8A52-6E0B-4B7D-9C24-81D5E6A0F3B7}");
  using Base = IUnknown;
  // The record of the position; S_FALSE when it has none.
  virtual HRESULT GetPositionRecord(int32_t* out) = 0;  // 5
  virtual HRESULT GetTickBase(int32_t* out) = 0;        // 6
  virtual HRESULT GetRecord(int32_t* out) = 0;          // 11
  virtual HRESULT GetAbsoluteBase(int64_t* out) = 0;    // 13
};

// CommentDrawInfo: where the host draws a comment (client pixels).
struct CommentDrawInfo {
  uint32_t size;  // 24
  int32_t x;      // the marker's position
  int32_t y;      // the marker's top
  int32_t bottom;     // end of the drop line and the label's base
  int32_t altBottom;  // instead of bottom with kCommentUseAltBottom
  uint32_t flags;
};
static_assert(sizeof(CommentDrawInfo) == 24);
inline constexpr uint32_t kCommentLabel = 0x80000;
inline constexpr uint32_t kCommentDropLine = 0x900000;  // any of these bits
inline constexpr uint32_t kCommentBlackMarker = 0x1000000;
inline constexpr uint32_t kCommentUseAltBottom = 0x2000000;
inline constexpr uint32_t kCommentHitMarker = 4;

// IKymoComment: a comment as the host keeps it. IKymoCommentEx (same vtable) adds nothing
// the module calls beyond these. Positions are 8 bytes; the word order is given per slot.
struct IKymoComment : IUnknown {
  static constexpr IID kIid = MakeGuid("{2CA4E021-3F50-11D1-9980-00C0DF492697}");
  using Base = IUnknown;
  // {record, offset}, channel, flags, text with a reference; any out may be null.
  virtual HRESULT GetInfo(int32_t* position, int32_t* channel, uint32_t* flags,
                          IQMKString** text) = 0;                        // 3
  virtual HRESULT GetPosition(int32_t* offsetAndRecord) = 0;             // 4
  virtual int32_t GetOffset() = 0;                                       // 5
  virtual uint32_t GetType() = 0;                                        // 6
  virtual int32_t GetChannel() = 0;                                      // 7
  virtual uint32_t GetFlags() = 0;                                       // 12
  virtual HRESULT SetFlags(uint32_t flags) = 0;                          // 13
  virtual HRESULT SetChannel(int32_t reserved, int32_t channel) = 0;     // 14
  virtual HRESULT GetPositionPair(int32_t* recordAndOffset) = 0;         // 15
  virtual HRESULT SetPositionProvider(ICommentPositionProvider* provider) = 0;   // 16
  virtual HRESULT GetPositionProvider(ICommentPositionProvider** out) = 0;       // 17
  virtual HRESULT GetAbsoluteOffset(int64_t* out) = 0;                   // 18
  virtual HRESULT SetText(IQMKString* text) = 0;                         // 19
  virtual HRESULT GetShowText(uint32_t* out) = 0;                        // 20
  virtual HRESULT Reserved21() = 0;                                      // 21
  virtual HRESULT Reserved22() = 0;                                      // 22
  virtual HRESULT Reserved23() = 0;                                      // 23
  virtual bool IsNotLess(IKymoComment* other) = 0;                       // 24
  virtual bool IsDifferent(IKymoComment* other) = 0;                     // 25
  virtual HRESULT GetTick(int32_t* out) = 0;                             // 26
  virtual HRESULT SetTick(int32_t tick) = 0;                             // 27
  virtual uint32_t GetTypeId() = 0;                                      // 28
  virtual HRESULT GetTypeInfo(uint32_t* typeId, uint32_t* colour, uint32_t* reserved) = 0;  // 29
  virtual HRESULT GetTickPosition(TickPosition* out) = 0;                // 30
};

struct ICommentPopupWindow;

// IKymoCommentEx: the comment's drawing, popup and highlight as the host's recording view
// asks for them. Drawing and animation report no failures.
struct IKymoCommentEx : IKymoComment {
  static constexpr IID kIid = MakeGuid("{710456DC-001C-4750-9311-DAFBDCBE4A80}");
  using Base = IKymoComment;
  virtual HRESULT Draw(HDC dc, HDC attributeDC, const CommentDrawInfo* info) = 0;       // 8
  // *hit kCommentHitMarker and S_OK on the marker, else 0 and S_FALSE.
  virtual HRESULT HitTest(HDC dc, const CommentDrawInfo* info, const POINT* point,
                          uint32_t reserved, uint32_t* hit) = 0;                       // 9
  // Opens the popup with the comment's text below the marker of window's view; *out (may
  // be null: the popup closes again at once) takes it with a reference.
  virtual HRESULT ShowPopup(HWND window, const CommentDrawInfo* info, IQMKString* timeText,
                            ICommentPopupWindow** out, uint32_t reserved) = 0;         // 10
  // Draws attention to the marker with a shrinking ellipse (duration in ms).
  virtual HRESULT Highlight(HWND window, const CommentDrawInfo* info,
                            uint32_t duration) = 0;                                    // 11
  // ShowPopup above anchor (window's client coordinates), or below it by its height where
  // there is no room above; S_FALSE and no popup for comments that show their label.
  virtual HRESULT ShowPopupAtPoint(HWND window, const CommentDrawInfo* info,
                                   IQMKString* timeText, ICommentPopupWindow** out,
                                   uint32_t reserved, const RECT* anchor) = 0;         // 31
  // Zooms a rectangle or ellipse outline from `from` to `to` (window's client coordinates)
  // in ten frames over duration ms on the window's frame, leaving the screen as it was.
  virtual HRESULT AnimateRectangle(HWND window, const RECT* from, const RECT* to,
                                   uint32_t duration) = 0;                             // 32
  virtual HRESULT AnimateEllipse(HWND window, const RECT* from, const RECT* to,
                                 uint32_t duration) = 0;                               // 33
  // mode 0: rectangle, 1: ellipse.
  virtual HRESULT Animate(HWND window, uint32_t mode, const RECT* from, const RECT* to,
                          uint32_t duration) = 0;                                      // 34
  virtual uint32_t GetColour(bool black) = 0;                                          // 35
  virtual HRESULT GetBounds(HDC dc, HDC attributeDC, const CommentDrawInfo* info,
                            RECT* out) = 0;                                            // 36
  virtual HRESULT GetMarkerRect(HDC dc, HDC attributeDC, const CommentDrawInfo* info,
                                RECT* out) = 0;                                        // 37
};

// ICommentPopupWindow: the popup a comment opened; it closes with its last reference.
struct ICommentPopupWindow : IUnknown {
  static constexpr IID kIid = MakeGuid("{06EE9460-57A7-4354-8171-8C533E8C12DE}");
  using Base = IUnknown;
  // The comment shown, with a reference; E_INVALIDARG for a null out.
  virtual HRESULT GetComment(IKymoCommentEx** out) = 0;  // 3
  // Paints the whole window again now.
  virtual HRESULT Refresh() = 0;                         // 4
};

// IQMKComment: a read-only view of a comment.
struct IQMKComment : IUnknown {
  static constexpr IID kIid = MakeGuid("{C58850BE-1FB1-4E11-B39E-8B1B3A36C58B}");
  using Base = IUnknown;
  // Absolute tick (-1 without a provider), channel, flags, text with a reference.
  virtual HRESULT GetTickInfo(int32_t* tick, int32_t* channel, uint32_t* flags,
                              IQMKString** text) = 0;                    // 3
  virtual HRESULT GetChannel(int32_t* out) = 0;                          // 4
  virtual HRESULT GetTick(int32_t* out) = 0;                             // 5
  virtual uint32_t GetFlags() = 0;                                       // 6
  virtual uint32_t GetTypeId() = 0;                                      // 7
  virtual HRESULT GetShowText(uint32_t* out) = 0;                        // 8
};

// IShowComment2Message: the show-comment message's own part.
struct IShowComment2Message : IUnknown {
  static constexpr IID kIid = MakeGuid("{FB92FE2E-0523-4B26-9EAF-F18F3B304B40}");
  using Base = IUnknown;
  // The comment with a reference; a null out is ignored.
  virtual HRESULT GetComment(IKymoCommentEx** out) = 0;                  // 3
  virtual HRESULT GetShowFlags(uint32_t* out) = 0;                       // 4
};

// EventTimeScale: an event source's ticks as time: time = tick * n / d + base.
struct EventTimeScale {
  int64_t n;
  int64_t d;
  double base;
};
static_assert(sizeof(EventTimeScale) == 24);

// IEventSourceFactory: a calculation's event source in one record (recording data op 46).
struct IEventSourceFactory : IUnknown {
  static constexpr IID kIid = MakeGuid("{0E338061-A23A-474C-8081-463357BE86C9}");
  using Base = IUnknown;
  // An IEnumEventEx from start up to end, with one reference.
  virtual HRESULT CreateEnumerator(uint32_t flags, int32_t start, int32_t end, void* reserved,
                                   IUnknown** out) = 0;                  // 3
  virtual HRESULT GetTimeScale(uint32_t reserved, EventTimeScale* out) = 0;  // 14
};
