// Enhanced metafiles: recording, playing, bytes (our own little-endian format, read with every
// count checked), SVG, and the Windows-metafile picture.
#include "platform/gdi/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/win32/clipboard.h"
#include "platform/com/codepage.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_device.h"
#include "platform/com/sync.h"
#include "platform/win32/atomic_file.h"

namespace {

using namespace platform::gdi;
using platform::GdiCall;
using platform::GdiObjectRecord;
using platform::GdiRecord;
using Records = std::vector<GdiRecord>;

// A finished picture: the recorded calls plus the geometry needed to scale them.
// CloseEnhMetaFile() builds one from a recording and Deserialize() one from bytes. After that it
// is shared as const, so several handles and a running playback can use the same object without a
// lock. Both sources keep devicePx and deviceMm at 1 or more, because FramePixels() divides by
// deviceMm.
struct Metafile {
  std::shared_ptr<const Records> records;
  RECT bounds{0, 0, 0, 0};  // reference pixels, right and bottom exclusive
  RECT frame{0, 0, 0, 0};   // 0.01 mm
  SIZE devicePx{1, 1};
  SIZE deviceMm{1, 1};
  std::u16string description;
  bool windows = false;  // the Windows-metafile stand-in
};

// What CreateEnhMetaFileW() was told, carried on the recording DC until CloseEnhMetaFile() needs
// it. It belongs to the DC and goes with it. An absent frame means the bounds of the drawing are
// used, and an empty fileName means no file is written.
struct MetafileDc : DeviceContext::Extension {
  std::optional<RECT> frame;
  std::u16string description;
  std::string fileName;
};

// The live handles of both kinds of metafile. The mutex guards the map alone: the metafiles are
// const, so callers use what they looked up after the lock is released.
struct MetafileTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<const Metafile>> metafiles;
};

MetafileTable& Table() {
  // Left on the heap on purpose, so that code still running while statics are destroyed can look
  // up or delete a handle.
  static MetafileTable* table = new MetafileTable;  // never destroyed
  return *table;
}

// Registers the metafile under a new handle value. H sets just the handle's type; the kind that
// later lookups test is the metafile's own windows flag, so the two must agree.
template <class H>
H Add(std::shared_ptr<const Metafile> metafile) {
  const uintptr_t value = NewHandleValue();
  MetafileTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.metafiles.emplace(value, std::move(metafile));
  return reinterpret_cast<H>(value);
}

// Finds the metafile behind a handle, or null. A handle of the other kind counts as unknown, so an
// HMETAFILE cast to HENHMETAFILE is not found. The shared pointer keeps the metafile alive for the
// caller even if its handle is deleted meanwhile.
template <class H>
std::shared_ptr<const Metafile> Lookup(H handle, bool windows) {
  MetafileTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.metafiles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.metafiles.end() || it->second->windows != windows) return nullptr;
  return it->second;
}

// Drops the table's reference under the same kind test as Lookup(). The records are freed once the
// last holder lets go, which may be a copy's handle or a playback still under way.
template <class H>
BOOL Remove(H handle, bool windows) {
  MetafileTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.metafiles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.metafiles.end() || it->second->windows != windows) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  table.metafiles.erase(it);
  return TRUE;
}

// A rectangle in doubles, since scaling a frame from 0.01 mm to pixels gives fractions that would
// shift the playback if they were rounded early.
struct RectD {
  double left, top, right, bottom;
};

// The frame in reference pixels; the drawing's bounds when there is no frame.
RectD FramePixels(const Metafile& m) {
  // Pixels per 0.01 mm. A device of 1920 pixels over 480 mm gives 1920 / 48000 = 0.04, so a frame
  // edge at 10000 (100 mm) lies at pixel 400.
  const double kx = double(m.devicePx.cx) / (double(m.deviceMm.cx) * 100);
  const double ky = double(m.devicePx.cy) / (double(m.deviceMm.cy) * 100);
  RectD r{m.frame.left * kx, m.frame.top * ky, m.frame.right * kx, m.frame.bottom * ky};
  // A frame that is empty or inverted on either axis has no usable scale, so the whole rectangle
  // is replaced, not just the bad axis.
  if (r.right - r.left <= 0 || r.bottom - r.top <= 0)
    r = RectD{double(m.bounds.left), double(m.bounds.top), double(m.bounds.right),
              double(m.bounds.bottom)};
  return r;
}

// Writing and reading the bytes.
constexpr char kEnhancedMagic[4] = {'N', 'V', 'E', 'M'};
// The mark differs by kind, so bytes of one kind are refused by the call that reads the other.
constexpr char kWindowsMagic[4] = {'N', 'V', 'W', 'M'};
// Deserialize() accepts exactly this number. A change to the order or width of any field needs a
// new one, or older bytes would be misread.
constexpr uint16_t kVersion = 1;
// Limits how deep metafiles may nest, both when bytes are read and when records are played. The
// outermost list is depth 0, so depths 0 to 4 pass and 5 is refused. Without it, nested input
// could exhaust the stack through recursion.
constexpr int kMaxDepth = 4;

// Appends values low byte first, whatever the machine's own byte order: U32(0x01020304) stores 04
// 03 02 01. Each method has a counterpart in Reader that must consume the same number of bytes.
class Writer {
 public:
  std::vector<BYTE> bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Rect(const RECT& r) {
    I32(r.left);
    I32(r.top);
    I32(r.right);
    I32(r.bottom);
  }
  void Count(size_t n) { U32(static_cast<uint32_t>(n)); }
};

// Reads what Writer wrote, with a sticky failure: once a read runs past the end, ok turns false
// and the later reads return zeros. Callers can therefore read a run of fields and test ok once,
// before they use the result.
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}
  bool ok = true;
  uint8_t U8() {
    if (at_ + 1 > size_) return Bad<uint8_t>();
    return data_[at_++];
  }
  uint16_t U16() {
    // The low byte is read in a statement of its own because the two operands of | have no fixed
    // order of evaluation. U32() does the same with its halves.
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (uint16_t{U8()} << 8));
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (uint32_t{U16()} << 16);
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  RECT Rect() {
    RECT r;
    r.left = I32();
    r.top = I32();
    r.right = I32();
    r.bottom = I32();
    return r;
  }
  // Count(): a number of elements of at least `size` bytes each, refused when more than remain.
  size_t Count(size_t size) {
    const uint32_t n = U32();
    // Dividing what remains avoids the overflow that n * size could have. With 12 bytes left and
    // elements of 8 bytes, a count of 1 passes and 2 is refused. Testing ok first catches a count
    // that was itself cut short.
    if (!ok || n > (size_ - at_) / size) return Bad<size_t>();
    return n;
  }
  bool AtEnd() const { return at_ == size_; }
  template <class T>
  T Bad() {
    ok = false;
    // Moving to the end makes the following reads fail too and leaves Count() no room for
    // elements, so loops over later counts do not run.
    at_ = size_;
    return T{};
  }

 private:
  const BYTE* data_;
  size_t size_;
  size_t at_ = 0;
};

// Writes every field whatever the object's type, so a pen also carries an empty font and no
// pixels. ReadObject() relies on this fixed order and has no branches by type.
void WriteObject(Writer& w, const GdiObjectRecord& o) {
  w.U32(o.type);
  w.U32(o.style);
  w.I32(o.width);
  w.U32(o.colour);
  w.Count(o.userStyle.size());
  for (DWORD v : o.userStyle) w.U32(v);
  const LOGFONTW& f = o.font;
  for (LONG v : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight}) w.I32(v);
  for (BYTE v : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                 f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
    w.U8(v);
  for (WCHAR c : f.lfFaceName) w.U16(c);
  w.Count(o.rects.size());
  for (const RECT& r : o.rects) w.Rect(r);
  w.I32(o.bitmapWidth);
  w.I32(o.bitmapHeight);
  w.I32(o.bitsPixel);
  w.Count(o.pixels.size());
  for (uint32_t p : o.pixels) w.U32(p);
}

// Reads one object snapshot in WriteObject()'s order. It returns null and fails the reader when
// the type is unknown, the bytes run out or the pixel count does not fit the size.
std::shared_ptr<const GdiObjectRecord> ReadObject(Reader& r) {
  auto o = std::make_shared<GdiObjectRecord>();
  o->type = r.U32();
  o->style = r.U32();
  o->width = r.I32();
  o->colour = r.U32();
  const size_t user = r.Count(4);
  // ExtCreatePen takes at most 16 dash entries, so a longer list cannot describe a pen.
  if (user > 16) return r.Bad<std::shared_ptr<const GdiObjectRecord>>();
  for (size_t i = 0; i < user; ++i) o->userStyle.push_back(r.U32());
  LOGFONTW& f = o->font;
  for (LONG* v : {&f.lfHeight, &f.lfWidth, &f.lfEscapement, &f.lfOrientation, &f.lfWeight})
    *v = r.I32();
  for (BYTE* v : {&f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet, &f.lfOutPrecision,
                  &f.lfClipPrecision, &f.lfQuality, &f.lfPitchAndFamily})
    *v = r.U8();
  for (WCHAR& c : f.lfFaceName) c = r.U16();
  // The name comes from the bytes and may fill the whole array; code that reads it as a string
  // needs the terminator.
  f.lfFaceName[LF_FACESIZE - 1] = 0;
  const size_t rects = r.Count(16);
  for (size_t i = 0; i < rects; ++i) o->rects.push_back(r.Rect());
  o->bitmapWidth = r.I32();
  o->bitmapHeight = r.I32();
  o->bitsPixel = r.I32();
  const size_t pixels = r.Count(4);
  const bool types = o->type == OBJ_PEN || o->type == OBJ_EXTPEN || o->type == OBJ_BRUSH ||
                     o->type == OBJ_FONT || o->type == OBJ_REGION || o->type == OBJ_BITMAP;
  // The pixel count must equal width times height, computed in 64 bits so that large sides cannot
  // wrap: 3 by 2 needs exactly 6. No pixels at all is accepted with any size, as for objects that
  // are not bitmaps.
  const bool sized =
      pixels == 0 || (o->bitmapWidth > 0 && o->bitmapHeight > 0 &&
                      int64_t{o->bitmapWidth} * o->bitmapHeight == static_cast<int64_t>(pixels));
  if (!r.ok || !types || !sized) return r.Bad<std::shared_ptr<const GdiObjectRecord>>();
  // The vector grows after the checks, and Count() has already shown that four bytes per pixel are
  // present, so a forged count cannot ask for more memory than the input justifies.
  o->pixels.resize(pixels);
  for (uint32_t& p : o->pixels) p = r.U32();
  return o;
}

// Writes the list in the order ReadRecords() expects. Each optional part, object or nested list,
// follows a byte of 0 or 1, and a nested list is written by the same function.
void WriteRecords(Writer& w, const Records& records) {
  w.Count(records.size());
  for (const GdiRecord& record : records) {
    w.U16(static_cast<uint16_t>(record.call));
    w.I32(record.tag);
    w.Count(record.args.size());
    for (int32_t v : record.args) w.I32(v);
    w.Count(record.points.size());
    for (const POINT& p : record.points) {
      w.I32(p.x);
      w.I32(p.y);
    }
    w.Count(record.counts.size());
    for (int32_t v : record.counts) w.I32(v);
    w.Count(record.rects.size());
    for (const RECT& r : record.rects) w.Rect(r);
    w.Count(record.text.size());
    for (char16_t c : record.text) w.U16(c);
    w.U8(record.object ? 1 : 0);
    if (record.object) WriteObject(w, *record.object);
    w.U8(record.nested ? 1 : 0);
    if (record.nested) WriteRecords(w, *record.nested);
  }
}

// Reads a list and the lists nested in it, each one level deeper. One bad record fails the whole
// list, since after a wrong count the start of the next record is unknown.
std::shared_ptr<const Records> ReadRecords(Reader& r, int depth) {
  if (depth > kMaxDepth) return r.Bad<std::shared_ptr<const Records>>();
  auto records = std::make_shared<Records>();
  // The smallest record is 28 bytes: call 2, tag 4, five counts of 4 and two flag bytes. With 2800
  // bytes left, at most 100 records are believed.
  const size_t n = r.Count(2 + 4 + 4 * 5 + 2);
  for (size_t i = 0; i < n && r.ok; ++i) {
    GdiRecord record;
    const uint16_t call = r.U16();
    // Checked before the cast, so that a record holds a call number between 1 and kLast and
    // nothing outside the enumeration.
    if (call < 1 || call > static_cast<uint16_t>(GdiCall::kLast))
      return r.Bad<std::shared_ptr<const Records>>();
    record.call = static_cast<GdiCall>(call);
    record.tag = r.I32();
    const size_t args = r.Count(4);
    for (size_t k = 0; k < args; ++k) record.args.push_back(r.I32());
    const size_t points = r.Count(8);
    for (size_t k = 0; k < points; ++k) {
      POINT p;
      p.x = r.I32();
      p.y = r.I32();
      record.points.push_back(p);
    }
    const size_t counts = r.Count(4);
    for (size_t k = 0; k < counts; ++k) record.counts.push_back(r.I32());
    const size_t rects = r.Count(16);
    for (size_t k = 0; k < rects; ++k) record.rects.push_back(r.Rect());
    const size_t text = r.Count(2);
    for (size_t k = 0; k < text; ++k) record.text.push_back(static_cast<char16_t>(r.U16()));
    if (r.U8()) record.object = ReadObject(r);
    if (r.U8()) record.nested = ReadRecords(r, depth + 1);
    records->push_back(std::move(record));
  }
  if (!r.ok) return nullptr;
  return records;
}

// The layout is mark, version, frame, bounds, device size in pixels and millimetres, description,
// records. An empty metafile without a description takes 62 bytes: 54 of fixed fields and two
// counts of 4.
std::vector<BYTE> Serialize(const Metafile& m) {
  Writer w;
  for (char c : m.windows ? kWindowsMagic : kEnhancedMagic) w.U8(static_cast<uint8_t>(c));
  w.U16(kVersion);
  w.Rect(m.frame);
  w.Rect(m.bounds);
  w.I32(m.devicePx.cx);
  w.I32(m.devicePx.cy);
  w.I32(m.deviceMm.cx);
  w.I32(m.deviceMm.cy);
  w.Count(m.description.size());
  for (char16_t c : m.description) w.U16(c);
  WriteRecords(w, *m.records);
  // The move is spelled out because a member of a local object is not moved from implicitly on
  // return; without it the bytes would be copied.
  return std::move(w.bytes);
}

// Rebuilds a metafile from Serialize()'s bytes, or returns null. It sets no last error;
// AddParsed() does that for the public calls.
std::shared_ptr<const Metafile> Deserialize(const BYTE* data, size_t size, bool windows) {
  if (!data) return nullptr;
  Reader r(data, size);
  for (char c : windows ? kWindowsMagic : kEnhancedMagic)
    if (r.U8() != static_cast<uint8_t>(c)) return nullptr;
  if (r.U16() != kVersion) return nullptr;
  auto m = std::make_shared<Metafile>();
  m->windows = windows;
  m->frame = r.Rect();
  m->bounds = r.Rect();
  // Braces fix the order of the two reads from left to right, width first. A call with parentheses
  // would leave that order open.
  m->devicePx = SIZE{r.I32(), r.I32()};
  m->deviceMm = SIZE{r.I32(), r.I32()};
  const size_t description = r.Count(2);
  for (size_t i = 0; i < description; ++i) m->description.push_back(static_cast<char16_t>(r.U16()));
  m->records = ReadRecords(r, 0);
  // One test covers every earlier read, because failures stick. Trailing bytes are refused as
  // well, and the device sizes must be positive since FramePixels() divides by the millimetres and
  // scales by the pixels.
  if (!r.ok || !m->records || !r.AtEnd() || m->devicePx.cx <= 0 || m->devicePx.cy <= 0 ||
      m->deviceMm.cx <= 0 || m->deviceMm.cy <= 0)
    return nullptr;
  return m;
}

// A failure sets the last error to the system's reason; the file at the path stays as it was.
bool WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  platform::AtomicFile file(path);
  file.Write(bytes.data(), bytes.size());
  if (file.Commit()) return true;
  SetLastError(platform::Win32ErrorFromErrno(file.Error()));
  return false;
}

// The name must be a non-null, terminated string; the callers here test for null first.
std::string PathOf(LPCWSTR name) { return platform::Utf16ToUtf8(std::u16string_view(name)); }

// Playing records into a DC.

HGDIOBJ Temporary(const GdiObjectRecord* object) {
  return object ? CreateFromSnapshot(*object) : nullptr;
}

// Builds a region through the same snapshot path as other objects. No rectangles describe an empty
// region, which is not the same as having no region. The caller deletes it.
HRGN RegionOf(const std::vector<RECT>& rects) {
  GdiObjectRecord record;
  record.type = OBJ_REGION;
  record.rects = rects;
  return CreateFromSnapshot(record);
}

// Declared ahead because PlayInto() plays a list whose records may lead back to PlayInto() for a
// nested metafile.
void PlayRecords(HDC dc, const Records& records, int depth);

// PlayInto(): the records played into rect (logical units of dc) from the frame given in
// reference pixels; the DC's state comes back as it was.
void PlayInto(HDC hdc, const Records& records, const RectD& frame, const RECT& rect, int depth) {
  DeviceContext* dc = FindDc(hdc);
  if (!dc || depth > kMaxDepth) return;
  const double fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  Affine place;
  // In doubles: a rectangle read from a metafile may span more than an int holds.
  place.sx = fw > 0 ? (double(rect.right) - rect.left) / fw : 1;
  place.sy = fh > 0 ? (double(rect.bottom) - rect.top) / fh : 1;
  // Chosen so that the frame's corner lands on the rectangle's corner. A frame from 100 to 300
  // played into 10 to 410 has scale 2 and offset 10 - 200 = -190, so 150 goes to 110. A frame
  // without width or height keeps scale 1.
  place.dx = rect.left - frame.left * place.sx;
  place.dy = rect.top - frame.top * place.sy;
  // Everything the playback may change is copied first, because records can select objects, change
  // the mapping, clip, and save or restore the DC.
  const DcState savedState = dc->state;
  const size_t savedDepth = dc->saved.size();
  const Affine savedOuter = dc->outer;
  const std::optional<Region> savedBase = dc->baseClip;
  const Region* clip = dc->Clip();
  // The clip in force now becomes the base for the playback, so it still applies when the fresh
  // state below replaces the DC's own clip. It is copied before anything changes, as Clip() hands
  // out a pointer.
  dc->baseClip = clip ? std::optional<Region>(*clip) : std::nullopt;
  // Frame pixels go to the rectangle first and then through the DC's current mapping. This has to
  // be worked out before the state is replaced, or the caller's mapping would be lost.
  dc->outer = place.Then(dc->ToDevice());
  // The metafile starts from a fresh DC's state, as it was recorded.
  DcState fresh = DefaultDcState();
  // A fresh state would otherwise drop the bitmap selected into a memory DC, which is the surface
  // being drawn on.
  fresh.bitmap = savedState.bitmap;
  fresh.bitmapHandle = savedState.bitmapHandle;
  dc->state = std::move(fresh);
  dc->ClipChanged();
  const bool nestInMetafile = dc->kind == DcKind::kMetafile;
  // The metafile being recorded already gets the picture as one record with its nested list.
  // Logging the calls played from that list too would draw everything twice on playback.
  if (nestInMetafile) ++dc->muted;
  PlayRecords(hdc, records, depth);
  if (nestInMetafile) --dc->muted;
  // Looked up again, since the pointer is not relied on across the playback; if the DC is gone
  // there is nothing to restore.
  dc = FindDc(hdc);
  if (!dc) return;
  dc->state = savedState;
  // Removes saves the records made without a matching restore, so that the caller's next RestoreDC
  // meets its own.
  dc->saved.resize(std::min(dc->saved.size(), savedDepth));
  dc->outer = savedOuter;
  dc->baseClip = savedBase;
  dc->ClipChanged();
}

// Turns one record back into the call it came from. The argument positions are those the recording
// used, so a change to how a call is logged must be matched here.
void PlayRecord(HDC dc, const GdiRecord& r, int depth) {
  // Records read from bytes may have fewer arguments than their call takes; missing ones read as 0
  // instead of running past the vector.
  auto a = [&r](size_t i) -> int32_t { return i < r.args.size() ? r.args[i] : 0; };
  auto u = [&](size_t i) { return static_cast<uint32_t>(a(i)); };
  switch (r.call) {
    case GdiCall::kSaveDC: SaveDC(dc); break;
    case GdiCall::kRestoreDC: RestoreDC(dc, a(0)); break;
    case GdiCall::kSelectObject:
      if (HGDIOBJ object = Temporary(r.object.get())) {
        SelectObject(dc, object);
        DeleteObject(object);  // the DC holds it while selected
      }
      break;
    case GdiCall::kSetTextColor: SetTextColor(dc, u(0)); break;
    case GdiCall::kSetBkColor: SetBkColor(dc, u(0)); break;
    case GdiCall::kSetBkMode: SetBkMode(dc, a(0)); break;
    case GdiCall::kSetROP2: SetROP2(dc, a(0)); break;
    case GdiCall::kSetTextAlign: SetTextAlign(dc, u(0)); break;
    case GdiCall::kSetPolyFillMode: SetPolyFillMode(dc, a(0)); break;
    case GdiCall::kSetStretchBltMode: SetStretchBltMode(dc, a(0)); break;
    case GdiCall::kSetMapMode: SetMapMode(dc, a(0)); break;
    case GdiCall::kSetViewportOrgEx: SetViewportOrgEx(dc, a(0), a(1), nullptr); break;
    case GdiCall::kSetWindowOrgEx: SetWindowOrgEx(dc, a(0), a(1), nullptr); break;
    case GdiCall::kSetViewportExtEx: SetViewportExtEx(dc, a(0), a(1), nullptr); break;
    case GdiCall::kSetWindowExtEx: SetWindowExtEx(dc, a(0), a(1), nullptr); break;
    case GdiCall::kOffsetViewportOrgEx: OffsetViewportOrgEx(dc, a(0), a(1), nullptr); break;
    case GdiCall::kOffsetWindowOrgEx: OffsetWindowOrgEx(dc, a(0), a(1), nullptr); break;
    case GdiCall::kSetDCBrushColor: SetDCBrushColor(dc, u(0)); break;
    case GdiCall::kSetDCPenColor: SetDCPenColor(dc, u(0)); break;
    case GdiCall::kIntersectClipRect: IntersectClipRect(dc, a(0), a(1), a(2), a(3)); break;
    case GdiCall::kExcludeClipRect: ExcludeClipRect(dc, a(0), a(1), a(2), a(3)); break;
    case GdiCall::kExtSelectClipRgn:
      // The second argument says whether a region was given, which the rectangles cannot: an empty
      // list may be an empty region or none, and selecting no region with RGN_COPY removes the
      // clip.
      if (a(1)) {
        HRGN region = RegionOf(r.rects);
        ExtSelectClipRgn(dc, region, a(0));
        DeleteObject(region);
      } else {
        ExtSelectClipRgn(dc, nullptr, a(0));
      }
      break;
    case GdiCall::kMoveToEx: MoveToEx(dc, a(0), a(1), nullptr); break;
    case GdiCall::kLineTo: LineTo(dc, a(0), a(1)); break;
    case GdiCall::kPolyline:
      Polyline(dc, r.points.data(), static_cast<int>(r.points.size()));
      break;
    case GdiCall::kPolygon: Polygon(dc, r.points.data(), static_cast<int>(r.points.size())); break;
    case GdiCall::kPolyPolyline:
    case GdiCall::kPolyPolygon: {
      size_t total = 0;
      for (int32_t c : r.counts) total += c > 0 ? static_cast<size_t>(c) : 0;
      if (total != r.points.size() || r.counts.empty()) break;  // damaged: skipped
      if (r.call == GdiCall::kPolyPolygon) {
        PolyPolygon(dc, r.points.data(), r.counts.data(), static_cast<int>(r.counts.size()));
      } else {
        // PolyPolyline takes unsigned counts where PolyPolygon takes signed ones, hence the copy.
        std::vector<DWORD> counts(r.counts.begin(), r.counts.end());
        PolyPolyline(dc, r.points.data(), counts.data(), static_cast<DWORD>(counts.size()));
      }
      break;
    }
    case GdiCall::kRectangle: Rectangle(dc, a(0), a(1), a(2), a(3)); break;
    case GdiCall::kEllipse: Ellipse(dc, a(0), a(1), a(2), a(3)); break;
    case GdiCall::kFillRect:
    case GdiCall::kFrameRect: {
      const RECT rect{a(0), a(1), a(2), a(3)};
      if (HGDIOBJ brush = Temporary(r.object.get())) {
        if (r.call == GdiCall::kFillRect)
          FillRect(dc, &rect, brush);
        else
          FrameRect(dc, &rect, brush);
        DeleteObject(brush);
      }
      break;
    }
    case GdiCall::kInvertRect: {
      const RECT rect{a(0), a(1), a(2), a(3)};
      InvertRect(dc, &rect);
      break;
    }
    case GdiCall::kDrawFocusRect: {
      const RECT rect{a(0), a(1), a(2), a(3)};
      DrawFocusRect(dc, &rect);
      break;
    }
    case GdiCall::kFillRgn:
    case GdiCall::kFrameRgn: {
      HGDIOBJ brush = Temporary(r.object.get());
      HRGN region = RegionOf(r.rects);
      if (brush && region) {
        if (r.call == GdiCall::kFillRgn)
          FillRgn(dc, region, brush);
        else
          FrameRgn(dc, region, brush, a(0), a(1));
      }
      // Each handle is released on its own, so that one of them failing to be made does not leak
      // the other.
      if (brush) DeleteObject(brush);
      if (region) DeleteObject(region);
      break;
    }
    case GdiCall::kPatBlt: PatBlt(dc, a(0), a(1), a(2), a(3), u(4)); break;
    case GdiCall::kSetPixel: SetPixel(dc, a(0), a(1), u(2)); break;
    case GdiCall::kTextOutW:
      TextOutW(dc, a(0), a(1), r.text.data(), static_cast<int>(r.text.size()));
      break;
    case GdiCall::kExtTextOutW: {
      const RECT rect{a(4), a(5), a(6), a(7)};
      ExtTextOutW(dc, a(0), a(1), u(2), a(3) ? &rect : nullptr, r.text.data(),
                  static_cast<UINT>(r.text.size()), nullptr);
      break;
    }
    case GdiCall::kDrawTextW: {
      if (u(4) & DT_CALCRECT) break;  // measured only
      RECT rect{a(0), a(1), a(2), a(3)};
      DrawTextW(dc, r.text.data(), static_cast<int>(r.text.size()), &rect, u(4));
      break;
    }
    case GdiCall::kBitBlt:
    case GdiCall::kStretchBlt:
    case GdiCall::kTransparentBlt: {
      const bool stretch = r.call != GdiCall::kBitBlt;
      // The raster operation follows the source arguments: index 6 after BitBlt's source point,
      // index 8 after StretchBlt's source rectangle. TransparentBlt has its key colour at index 8
      // instead and no operation, so SRCCOPY stands in.
      const DWORD rop = r.call == GdiCall::kTransparentBlt ? SRCCOPY : u(stretch ? 8 : 6);
      if (!r.object || r.object->type != OBJ_BITMAP || r.object->pixels.empty()) {
        // A BitBlt may need no source, as with BLACKNESS or PATCOPY, so it is still played with a
        // null source DC. The other two calls cannot draw without one and are skipped.
        if (r.call == GdiCall::kBitBlt) BitBlt(dc, a(0), a(1), a(2), a(3), nullptr, 0, 0, rop);
        break;
      }
      HGDIOBJ bitmap = Temporary(r.object.get());
      if (!bitmap) break;
      HDC memory = CreateCompatibleDC(dc);
      SelectObject(memory, bitmap);
      // The snapshot is used whole, from its origin and at its own size; the recorded source
      // position is not applied again. A plain BitBlt therefore stays one when the sizes agree and
      // is stretched when they differ.
      const int bw = r.object->bitmapWidth, bh = r.object->bitmapHeight;
      if (r.call == GdiCall::kTransparentBlt)
        TransparentBlt(dc, a(0), a(1), a(2), a(3), memory, 0, 0, bw, bh, u(8));
      else if (!stretch && bw == a(2) && bh == a(3))
        BitBlt(dc, a(0), a(1), a(2), a(3), memory, 0, 0, rop);
      else
        StretchBlt(dc, a(0), a(1), a(2), a(3), memory, 0, 0, bw, bh, rop);
      // The memory DC goes first, because the bitmap is still selected into it.
      DeleteDC(memory);
      DeleteObject(bitmap);
      break;
    }
    case GdiCall::kPlayEnhMetaFile:
      if (r.nested) {
        const RECT rect{a(0), a(1), a(2), a(3)};
        const RectD frame{double(a(4)), double(a(5)), double(a(6)), double(a(7))};
        // A recording DC gets the nested picture as one record, list included, before it is drawn.
        // This keeps the nesting instead of flattening it into separate calls.
        if (DeviceContext* target = FindDc(dc); target && target->Records()) {
          GdiRecord copy = r;
          target->Record(std::move(copy), nullptr);
        }
        // Arguments 0 to 3 are the target rectangle and 4 to 7 the frame it maps from. The depth
        // grows by one for each nesting, and PlayInto() does nothing beyond the limit.
        PlayInto(dc, *r.nested, frame, rect, depth + 1);
      }
      break;
  }
}

void PlayRecords(HDC dc, const Records& records, int depth) {
  for (const GdiRecord& record : records) {
    // Tested before each record, so playback stops as soon as the DC no longer exists.
    if (!FindDc(dc)) return;
    PlayRecord(dc, record, depth);
  }
}

// Lookup for the enhanced-metafile calls, which report an unknown handle through the last error.
std::shared_ptr<const Metafile> Emf(HENHMETAFILE handle) {
  auto m = Lookup(handle, false);
  if (!m) SetLastError(ERROR_INVALID_HANDLE);
  return m;
}

bool RecordsSomething(const Records& records) { return !records.empty(); }

// The Get...Bits answer: the size alone without a buffer, else the bytes when they fit.
UINT CopyOut(const std::vector<BYTE>& bytes, UINT size, void* data) {
  if (!data) return static_cast<UINT>(bytes.size());
  // A buffer that is too small is left untouched and the answer is 0, so callers never get part of
  // the bytes.
  if (size < bytes.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  return static_cast<UINT>(bytes.size());
}

// The Set...Bits answer: a handle to the metafile the bytes hold; null for bytes that hold none.
template <class H>
H AddParsed(const BYTE* data, UINT size, bool windows) {
  auto m = Deserialize(data, size, windows);
  if (!m) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Add<H>(m);
}

}  // namespace

// Starts a recording. The returned DC has the reference device's resolution, size and text
// measuring, so that drawing code lays out as it would there. Without a reference a temporary
// screen DC provides them. CloseEnhMetaFile() ends the recording and frees the DC.
HDC CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description) {
  DeviceContext* ref = nullptr;
  HDC screen = nullptr;
  if (reference) {
    ref = FindDc(reference);
    if (!ref) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  } else {
    screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ref = FindDc(screen);
  }
  // A copy, because the screen DC it may come from is deleted before the recording ends.
  const DeviceCaps caps = ref->device->Caps();
  auto device = NewRecordingDevice(caps, SIZE{caps.horzRes, caps.vertRes}, ref->device->Measurer());
  if (screen) DeleteDC(screen);
  auto dc = NewDc(DcKind::kMetafile, std::move(device));
  dc->log = std::make_shared<platform::RecordingLog>();
  // Blits must keep their source pixels: the source DC may be gone by playback, and PlayRecord()
  // rebuilds the bitmap from the record.
  dc->log->keepPixels = true;
  auto extension = std::make_unique<MetafileDc>();
  if (frame) extension->frame = NormalizedRect(*frame);
  if (description) extension->description = description;
  if (fileName) extension->fileName = PathOf(fileName);
  dc->extension = std::move(extension);
  return AddDc(std::move(dc));
}

// Turns the recording into a metafile and deletes its DC. The DC is gone even when the file cannot
// be written and null is returned, so the caller must not close it a second time.
HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
  DeviceContext* dc = FindDc(hdc);
  if (!dc || dc->kind != DcKind::kMetafile) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* extension = static_cast<MetafileDc*>(dc->extension.get());
  const DeviceCaps& caps = dc->device->Caps();
  auto m = std::make_shared<Metafile>();
  // The list is moved out of the log, not copied. That is fine because the DC is deleted below and
  // records nothing more.
  m->records = std::make_shared<const Records>(std::move(dc->log->records));
  m->bounds = dc->log->bounds;
  // At least 1 on each axis, so that the scale factors here and in FramePixels() have no zero
  // divisor and Deserialize() accepts the saved bytes.
  m->devicePx = SIZE{std::max(caps.horzRes, 1), std::max(caps.vertRes, 1)};
  m->deviceMm = SIZE{std::max(caps.horzSizeMm, 1), std::max(caps.vertSizeMm, 1)};
  m->description = extension->description;
  if (extension->frame) {
    m->frame = *extension->frame;
  } else {
    // The bounds of the drawing, in 0.01 mm.
    const double kx = m->deviceMm.cx * 100.0 / m->devicePx.cx,
                 ky = m->deviceMm.cy * 100.0 / m->devicePx.cy;
    // The reverse of FramePixels(): 1920 pixels over 480 mm make 25 units per pixel, so a right
    // bound of 400 becomes 10000, or 100 mm.
    m->frame = RECT{RoundToLong(m->bounds.left * kx), RoundToLong(m->bounds.top * ky),
                    RoundToLong(m->bounds.right * kx), RoundToLong(m->bounds.bottom * ky)};
  }
  // Copied before DeleteDC(), which destroys the extension that holds it.
  const std::string fileName = extension->fileName;
  DeleteDC(hdc);
  if (!fileName.empty() && !WriteFile(fileName, Serialize(*m))) return nullptr;
  return Add<HENHMETAFILE>(m);
}

// Draws the picture into rect, given in the DC's logical units. A recording DC also logs one
// record for the whole picture. The playback runs in either case, so a DC that both draws and
// records shows the picture too.
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE handle, const RECT* rect) {
  DeviceContext* dc = FindDc(hdc);
  auto m = Emf(handle);
  if (!dc || !m || !rect) {
    SetLastError(rect ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RectD frame = FramePixels(*m);
  if (dc->Records()) {
    GdiRecord record;
    record.call = GdiCall::kPlayEnhMetaFile;
    record.args = {rect->left,
                   rect->top,
                   rect->right,
                   rect->bottom,
                   RoundToLong(frame.left),
                   RoundToLong(frame.top),
                   RoundToLong(frame.right),
                   RoundToLong(frame.bottom)};
    // Another metafile needs the content to play it later. Other recordings get just the rectangle
    // and the frame.
    if (dc->kind == DcKind::kMetafile) record.nested = m->records;
    const RECT bounds = dc->MapRect(*rect);
    dc->Record(std::move(record), &bounds);
  }
  PlayInto(hdc, *m->records, frame, *rect, 0);
  return TRUE;
}

// Without a header pointer it returns the size needed. A buffer smaller than the structure gives 0
// and is not written.
UINT GetEnhMetaFileHeader(HENHMETAFILE handle, UINT size, ENHMETAHEADER* header) {
  auto m = Emf(handle);
  if (!m) return 0;
  if (!header) return sizeof(ENHMETAHEADER);
  if (size < sizeof(ENHMETAHEADER)) return 0;
  ENHMETAHEADER h{};
  h.iType = EMR_HEADER;
  h.nSize = sizeof(ENHMETAHEADER);
  const RECT& b = m->bounds;
  // The header's bounds include their last pixel while ours exclude it, so a right edge of 400 is
  // reported as 399. An empty drawing is given as right and bottom of -1, which a one-pixel
  // drawing at the origin (0, 0, 0, 0) cannot be mistaken for.
  h.rclBounds = RectEmpty(b) ? RECT{0, 0, -1, -1} : RECT{b.left, b.top, b.right - 1, b.bottom - 1};
  h.rclFrame = m->frame;
  h.dSignature = ENHMETA_SIGNATURE;
  h.nVersion = 0x10000;
  // Serialized in full just to count, so the number equals what GetEnhMetaFileBits() returns; on a
  // large metafile this call is not cheap.
  h.nBytes = static_cast<DWORD>(Serialize(*m).size());
  // An enhanced metafile counts its header and end-of-file records too, which our list does not
  // store.
  h.nRecords = static_cast<DWORD>(m->records->size() + 2);
  h.nHandles = 1;
  h.nDescription = static_cast<DWORD>(m->description.size());
  h.szlDevice = m->devicePx;
  h.szlMillimeters = m->deviceMm;
  *header = h;
  return sizeof(ENHMETAHEADER);
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE handle, LPCWSTR fileName) {
  auto m = Emf(handle);
  if (!m) return nullptr;
  // Written before the handle is made, so a failed write leaves no handle behind for the caller to
  // lose.
  if (fileName && !WriteFile(PathOf(fileName), Serialize(*m))) return nullptr;
  return Add<HENHMETAFILE>(m);  // metafiles never change: the copy shares the records
}

HENHMETAFILE GetEnhMetaFileW(LPCWSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::ifstream in(PathOf(fileName), std::ios::binary);
  // Any failure to open is reported as a missing file, whatever the real reason.
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

BOOL DeleteEnhMetaFile(HENHMETAFILE handle) { return Remove(handle, false); }

UINT GetEnhMetaFileBits(HENHMETAFILE handle, UINT size, BYTE* data) {
  auto m = Emf(handle);
  if (!m) return 0;
  return CopyOut(Serialize(*m), size, data);
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  return AddParsed<HENHMETAFILE>(data, size, false);
}

// Wraps the enhanced metafile in a small Windows metafile: mapping records and then one record
// that plays the original. The result is in our own format, which SetMetaFileBitsEx() reads. An
// empty metafile or another mapping mode is refused with 0.
UINT GetWinMetaFileBits(HENHMETAFILE handle, UINT size, BYTE* data, INT mapMode, HDC) {
  auto m = Emf(handle);
  if (!m) return 0;
  if ((mapMode != MM_ANISOTROPIC && mapMode != MM_ISOTROPIC && mapMode != MM_TEXT) ||
      !RecordsSomething(*m->records)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The picture: its window set to the frame, the records played whole into it, so that their
  // own mapping stays theirs.
  const RectD frame = FramePixels(*m);
  const RECT f{RoundToLong(frame.left), RoundToLong(frame.top), RoundToLong(frame.right),
               RoundToLong(frame.bottom)};
  auto records = std::make_shared<Records>();
  auto add = [&](GdiCall call, std::vector<int32_t> args) {
    GdiRecord record;
    record.call = call;
    record.args = std::move(args);
    records->push_back(std::move(record));
  };
  if (mapMode != MM_TEXT) {
    // At least 1, at most what an int holds: the frame may come from a metafile's bytes.
    const auto extent = [](LONG from, LONG to) {
      // The difference is taken in 64 bits: -5 to 5 gives 10, 7 to 7 gives 1, and edges at both
      // ends of the range stop at INT32_MAX. A zero extent would leave the mapping without a
      // scale.
      return static_cast<int32_t>(std::clamp<int64_t>(int64_t{to} - from, 1, INT32_MAX));
    };
    add(GdiCall::kSetMapMode, {mapMode});
    add(GdiCall::kSetWindowOrgEx, {f.left, f.top});
    add(GdiCall::kSetWindowExtEx, {extent(f.left, f.right), extent(f.top, f.bottom)});
  }
  GdiRecord play;
  play.call = GdiCall::kPlayEnhMetaFile;
  // Rectangle and frame are the same, so this record adds no scaling of its own; the window set
  // above and the player's viewport decide the size.
  play.args = {f.left, f.top, f.right, f.bottom, f.left, f.top, f.right, f.bottom};
  play.nested = m->records;
  records->push_back(std::move(play));
  // The copy shares the description's and the geometry's values but gets the new record list and
  // kind, so the original under its handle stays as it is.
  Metafile windows = *m;
  windows.windows = true;
  windows.records = records;
  return CopyOut(Serialize(windows), size, data);
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
  return AddParsed<HMETAFILE>(data, size, true);
}

// Converts by playing: the bytes become a temporary Windows metafile, which is played into a new
// recording that is then closed.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC reference,
                                const METAFILEPICT* picture) {
  HMETAFILE windows = SetMetaFileBitsEx(size, data);
  if (!windows) return nullptr;
  auto m = Lookup(windows, true);
  RECT frame = m->frame;
  const bool scaled = picture && (picture->mm == MM_ANISOTROPIC || picture->mm == MM_ISOTROPIC) &&
                      picture->xExt > 0 && picture->yExt > 0;
  // The picture's extents are in 0.01 mm for these two mapping modes, the unit of a frame, and so
  // can replace the stored one directly.
  if (scaled) frame = RECT{0, 0, picture->xExt, picture->yExt};
  HDC dc = CreateEnhMetaFileW(reference, nullptr, &frame, nullptr);
  HENHMETAFILE result = nullptr;
  if (dc) {
    const DeviceCaps caps = FindDc(dc)->device->Caps();
    // The picture's frame in this metafile's pixels is the viewport the records scale to.
    const LONG w = RoundToLong(frame.right * double(caps.horzRes) / (caps.horzSizeMm * 100.0));
    const LONG h = RoundToLong(frame.bottom * double(caps.vertRes) / (caps.vertSizeMm * 100.0));
    SetMapMode(dc, MM_ANISOTROPIC);
    // The bytes set the window and leave the viewport to the player. At 1920 pixels over 480 mm a
    // right edge of 10000 gives 400 pixels. The mode comes first because extents are ignored in
    // fixed modes such as MM_TEXT.
    SetViewportExtEx(dc, std::max<LONG>(w, 1), std::max<LONG>(h, 1), nullptr);
    PlayMetaFile(dc, windows);
    result = CloseEnhMetaFile(dc);
  }
  // The temporary metafile goes on both paths, whether or not the recording could be created.
  DeleteMetaFile(windows);
  return result;
}

UINT GetMetaFileBitsEx(HMETAFILE handle, UINT size, void* data) {
  auto m = Lookup(handle, true);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopyOut(Serialize(*m), size, data);
}

// Unlike PlayEnhMetaFile(), this plays the records straight into the DC: they act on the caller's
// viewport and mapping, which is how the picture is scaled.
BOOL PlayMetaFile(HDC hdc, HMETAFILE handle) {
  DeviceContext* dc = FindDc(hdc);
  auto m = Lookup(handle, true);
  if (!dc || !m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Saved and restored through the calls, so that a recording (a metafile made from this
  // one) keeps the picture's mapping to the picture.
  const int depth = SaveDC(hdc);
  PlayRecords(hdc, *m->records, 0);
  // Restoring to the saved level, not by one step, also drops saves the records left open.
  RestoreDC(hdc, depth);
  return TRUE;
}

BOOL DeleteMetaFile(HMETAFILE handle) { return Remove(handle, true); }

namespace platform {

// Plays the metafile into an SVG canvas of the frame's size in pixels. The canvas is closed even
// if the playback fails, and the result is whether closing it succeeded.
bool SaveEnhMetaFileAsSvg(HENHMETAFILE handle, const std::string& path) {
  auto m = Emf(handle);
  if (!m) return false;
  const RectD frame = FramePixels(*m);
  // Rounded up so that a fractional edge gets a whole pixel, 400.2 becoming 401, and at least 1 so
  // that an empty picture still has a canvas.
  const int w = std::max(1, static_cast<int>(std::ceil(frame.right - frame.left)));
  const int h = std::max(1, static_cast<int>(std::ceil(frame.bottom - frame.top)));
  HDC svg = CreateSvgDC(path, w, h);
  if (!svg) return false;
  const RECT rect{0, 0, w, h};
  PlayEnhMetaFile(svg, handle, &rect);
  return CloseSvgDC(svg);
}

// Returns a copy, so it stays valid after the handle is deleted. An unknown handle gives an empty
// list, like an empty metafile, and sets no last error here.
std::vector<GdiRecord> EnhMetaFileRecords(HENHMETAFILE handle) {
  auto m = Lookup(handle, false);
  return m ? *m->records : std::vector<GdiRecord>{};
}

std::vector<std::string> EnhMetaFileLines(HENHMETAFILE handle) {
  std::vector<std::string> lines;
  for (const GdiRecord& record : EnhMetaFileRecords(handle)) lines.push_back(record.ToString());
  return lines;
}

// Packs the metafile as a METAFILEPICT block: its size is asked for, the bytes are fetched into a
// temporary buffer and parsed into a Windows metafile. The caller owns the block and the metafile
// in it; DeleteMetaFilePict() releases both, while GlobalFree alone would leave the metafile in
// the table.
HGLOBAL CreateMetaFilePict(HENHMETAFILE metafile, HDC reference) {
  ENHMETAHEADER header;
  if (!GetEnhMetaFileHeader(metafile, sizeof header, &header)) return nullptr;
  // Every step is checked: an empty metafile gives no bytes, memory may run out.
  const UINT size = GetWinMetaFileBits(metafile, 0, nullptr, MM_ANISOTROPIC, reference);
  if (size == 0) return nullptr;
  HGLOBAL bytes = GlobalAlloc(GMEM_FIXED, size);
  if (!bytes) return nullptr;
  HMETAFILE windows = nullptr;
  if (GetWinMetaFileBits(metafile, size, static_cast<BYTE*>(GlobalLock(bytes)), MM_ANISOTROPIC,
                         reference) == size)
    windows = SetMetaFileBitsEx(size, static_cast<const BYTE*>(GlobalLock(bytes)));
  // The parsed metafile has its own records, so the buffer is done with, whether or not the
  // parsing succeeded.
  GlobalFree(bytes);
  if (!windows) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof(METAFILEPICT));
  auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
  if (!picture) {
    // No block refers to the metafile yet, so it has to be deleted here or its handle would be
    // lost.
    DeleteMetaFile(windows);
    return nullptr;
  }
  picture->mm = MM_ANISOTROPIC;
  // The frame is in 0.01 mm, the unit MM_ANISOTROPIC expects for these extents, so it goes in
  // unconverted.
  picture->xExt = header.rclFrame.right;
  picture->yExt = header.rclFrame.bottom;
  picture->hMF = windows;
  GlobalUnlock(block);
  return block;
}

void DeleteMetaFilePict(HGLOBAL block) {
  if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block))) {
    // A block too small for the structure has no handle to read, so it is just freed. The metafile
    // must go before the block, which holds the sole copy of its handle here.
    if (GlobalSize(block) >= sizeof(METAFILEPICT)) DeleteMetaFile(picture->hMF);
    GlobalUnlock(block);
  }
  GlobalFree(block);
}

}  // namespace platform
