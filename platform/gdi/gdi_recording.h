// The recording back end: a DC that logs every call that draws or changes its state, with the
// arguments as made (logical units), so tests can assert on exact strokes and texts. Enhanced
// metafiles are recordings too (metafile.h); window DCs record unless a window draws to pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace platform {

enum class GdiCall : uint16_t {
  kSaveDC = 1,
  kRestoreDC,
  kSelectObject,
  kSetTextColor,
  kSetBkColor,
  kSetBkMode,
  kSetROP2,
  kSetTextAlign,
  kSetPolyFillMode,
  kSetStretchBltMode,
  kSetMapMode,
  kSetViewportOrgEx,
  kSetWindowOrgEx,
  kSetViewportExtEx,
  kSetWindowExtEx,
  kOffsetViewportOrgEx,
  kOffsetWindowOrgEx,
  kSetDCBrushColor,
  kSetDCPenColor,
  kIntersectClipRect,
  kExcludeClipRect,
  kExtSelectClipRgn,
  kMoveToEx,
  kLineTo,
  kPolyline,
  kPolyPolyline,
  kPolygon,
  kPolyPolygon,
  kRectangle,
  kEllipse,
  kFillRect,
  kFrameRect,
  kInvertRect,
  kDrawFocusRect,
  kFillRgn,
  kFrameRgn,
  kPatBlt,
  kSetPixel,
  kTextOutW,
  kExtTextOutW,
  kDrawTextW,
  kBitBlt,
  kStretchBlt,
  kTransparentBlt,
  kPlayEnhMetaFile,
  kLast = kPlayEnhMetaFile,
};

// GdiCallName(): the Win32 name ("LineTo"); "?" for a value outside the enumeration.
const char* GdiCallName(GdiCall call);

// An object as a call used it: a pen, a brush, a font, a region or a bitmap.
struct GdiObjectRecord {
  DWORD type = 0;   // OBJ_PEN, OBJ_EXTPEN, OBJ_BRUSH, OBJ_FONT, OBJ_REGION, OBJ_BITMAP
  DWORD style = 0;  // the pen style bits, or the brush style
  int width = 0;    // pens: logical units
  COLORREF colour = 0;
  std::vector<DWORD> userStyle;
  LOGFONTW font{};
  std::vector<RECT> rects;  // regions
  int bitmapWidth = 0;
  int bitmapHeight = 0;
  int bitsPixel = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down; a metafile keeps them
  // ToString(): "pen PS_DOT 0 RGB(255,175,175)", "brush BS_SOLID RGB(0,0,255)",
  // "font \"MS Shell Dlg 2\" -13 400 esc 0", "region 2", "bitmap 100x50x32".
  std::string ToString() const;
};

struct GdiRecord {
  GdiCall call = GdiCall::kSaveDC;
  std::vector<int32_t> args;    // the call's numbers in order, as ToString shows them
  std::vector<POINT> points;    // polylines and polygons
  std::vector<int32_t> counts;  // points per figure of the poly-poly calls
  std::vector<RECT> rects;      // FillRgn, FrameRgn, ExtSelectClipRgn: the region
  std::u16string text;
  std::shared_ptr<const GdiObjectRecord> object;  // selected object, brush or blit source
  // A metafile played into a metafile: its records (args: the target rectangle, then the
  // played metafile's frame in reference pixels). Other recordings log the played calls.
  std::shared_ptr<const std::vector<GdiRecord>> nested;
  int tag = 0;  // 0: the DC itself; n: the n-th memory DC made from it
  // ToString(): the call as text, e.g. "MoveToEx(10,20)", "Polyline((0,0),(5,5))",
  // "SelectObject(pen PS_SOLID 1 RGB(255,0,0))", "SetROP2(R2_NOT)", "TextOutW(5,6,\"Hi\")",
  // "ExtTextOutW(5,6,0x6,(0,0,10,10),\"Hi\")", "DrawTextW(\"Hi\",(0,0,100,20),0x25)",
  // "FillRect((0,0,10,10),brush BS_SOLID RGB(255,255,255))"; records of a memory DC start
  // with "[mem1] ". Texts are UTF-8 with \" \\ \n \r \t escaped.
  std::string ToString() const;
};

// A recording: the records in call order and the device pixels the drawing touched.
class RecordingLog {
 public:
  std::vector<GdiRecord> records;
  RECT bounds{0, 0, 0, 0};  // of the DC's own drawing (tag 0), right and bottom exclusive
  bool keepPixels = false;  // blits keep a copy of their source pixels (metafiles)
  int nextTag = 1;

  std::vector<std::string> Lines() const;
  std::string Text() const;  // the lines, each ended by '\n'
  void Clear();
};

// CreateRecordingDC(): a DC with the screen's metrics that records; its drawing area is width x
// height pixels, its resolution dotsPerInch (LOGPIXELSX and LOGPIXELSY: a high-resolution
// screen above 96). Text is measured with fixed metrics, so tests can compute every extent:
//   cell height H = |lfHeight| (16 for lfHeight 0), in device pixels after the mapping;
//   ascent = round(0.8 H), descent = H - ascent, no internal or external leading;
//   every UTF-16 unit advances by the average width max(1, H / 2) (integer division);
//   maximum character width H.
// A memory DC made from a recording DC records into the same log with its own tag, and also
// draws into its selected bitmap.
HDC CreateRecordingDC(int width = 1920, int height = 1080, int dotsPerInch = 96);
// RecordingOf(): the log of a recording DC (also a metafile DC); null for other DCs.
std::shared_ptr<RecordingLog> RecordingOf(HDC dc);
// RecordedLines(): the ToString of each record; empty for a DC that does not record.
std::vector<std::string> RecordedLines(HDC dc);
void ClearRecording(HDC dc);

}  // namespace platform
