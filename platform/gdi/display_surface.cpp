// The windows' recordings and images, and the DC factory and GDI hooks the window layer uses.
#include "platform/gdi/display_surface.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_device.h"
#include "platform/com/sync.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/window.h"

namespace platform {
namespace {

// Compared with a log's size when the next recording DC is made for its window, not as each record
// is added.
constexpr size_t kMaxRecords = 1000000;

// What outlives a window's DCs. Each half is made on demand, so either may be null, and both may
// be set if the drawing mode changed in between.
struct WindowSurface {
  std::shared_ptr<RecordingLog> log;
  std::shared_ptr<gdi::BitmapObject> image;
};

// The mutex guards windows and sysBrushes; drawing is atomic so that the mode can be read and set
// without it.
struct Surfaces {
  std::mutex mutex;
  std::map<HWND, WindowSurface> windows;
  std::atomic<DisplayDrawing> drawing{DisplayDrawing::kRecording};
  std::map<int, HBRUSH> sysBrushes;
};

Surfaces& TheSurfaces() {
  static Surfaces* surfaces = new Surfaces;  // never destroyed: windows may paint at exit
  return *surfaces;
}

// The caller holds the mutex. Erasing returns the next iterator, so the walk goes on correctly
// after a removal.
void DropDestroyedLocked(Surfaces& s) {
  for (auto it = s.windows.begin(); it != s.windows.end();)
    it = IsWindow(it->first) ? std::next(it) : s.windows.erase(it);
}

// The window's image at the client size: a new one, or the old one with its pixels kept at the
// top-left and white around them.
std::shared_ptr<gdi::BitmapObject> ImageLocked(WindowSurface& surface, SIZE size) {
  // A reference into the surface, so assigning the new bitmap below also stores it for the next
  // DC.
  auto& image = surface.image;
  if (image && image->width == size.cx && image->height == size.cy) return image;
  auto fresh = gdi::NewBitmap(std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1), 32, 0xFFFFFF);
  // If no bitmap can be made the old image stays in place, which is null for a window that had
  // none.
  if (!fresh) return image;
  // Only the overlap is copied: going from 100x50 to 120x40 keeps 40 rows of 100 pixels and leaves
  // the 20 new columns white.
  if (image)
    for (int y = 0; y < std::min(image->height, fresh->height); ++y)
      std::copy_n(image->Row(y), std::min(image->width, fresh->width), fresh->Row(y));
  image = fresh;
  return image;
}

// Makes one brush for each colour index and hands the same handle to every later caller. The
// colour is read on the first request and kept from then on.
HBRUSH SysColorBrush(int index) {
  Surfaces& s = TheSurfaces();
  std::lock_guard lock(s.mutex);
  auto it = s.sysBrushes.find(index);
  if (it != s.sysBrushes.end()) return it->second;
  auto brush = std::make_shared<gdi::BrushObject>();
  brush->colour = GetSysColor(index);
  brush->stock = true;
  HBRUSH handle = gdi::AddObject(brush);
  s.sysBrushes[index] = handle;
  return handle;
}

// Windows get their DCs from here as soon as the platform library is loaded.
const bool kInstalled = [] {
  SetWindowDCFactory(
      [](HWND hwnd) -> HDC {
        // A null window means the screen, whose size comes from the device caps instead of a
        // client rectangle.
        RECT client{0, 0, 0, 0};
        if (hwnd) GetClientRect(hwnd, &client);
        if (!hwnd) {
          const gdi::DeviceCaps caps = gdi::ScreenCaps();
          client = RECT{0, 0, caps.horzRes, caps.vertRes};
        }
        return CreateWindowDC(hwnd, client.right - client.left, client.bottom - client.top);
      },
      [](HWND, HDC dc) { DeleteDC(dc); });
  WindowGdiHooks hooks;
  hooks.sysColorBrush = SysColorBrush;
  hooks.fillRect = [](HDC dc, const RECT& rect, HBRUSH brush) { FillRect(dc, &rect, brush); };
  hooks.regionBox = [](HRGN region, RECT* box) { return GetRgnBox(region, box) != RGN_ERROR; };
  SetWindowGdiHooks(std::move(hooks));
  return true;
}();

}  // namespace

void SetDisplayDrawing(DisplayDrawing drawing) { TheSurfaces().drawing = drawing; }

DisplayDrawing GetDisplayDrawing() { return TheSurfaces().drawing; }

// The device comes first because NewDisplayDevice also fills in log, which the DC then shares. In
// pixel mode log stays null. Negative sizes are treated as zero.
HDC CreateWindowDC(HWND window, int width, int height) {
  const SIZE size{std::max(width, 0), std::max(height, 0)};
  std::shared_ptr<RecordingLog> log;
  auto device = gdi::NewDisplayDevice(window, size, log);
  auto dc = gdi::NewDc(window ? gdi::DcKind::kWindow : gdi::DcKind::kScreen, std::move(device));
  dc->window = window;
  dc->log = std::move(log);
  return gdi::AddDc(std::move(dc));
}

// Creates the entry if there is none, so asking about a window that never drew gives an empty
// recording, not null.
std::shared_ptr<RecordingLog> WindowRecording(HWND window) {
  Surfaces& s = TheSurfaces();
  std::lock_guard lock(s.mutex);
  auto& log = s.windows[window].log;
  if (!log) log = std::make_shared<RecordingLog>();
  return log;
}

std::vector<std::string> WindowRecordedLines(HWND window) {
  return WindowRecording(window)->Lines();
}

void ClearWindowRecording(HWND window) { WindowRecording(window)->Clear(); }

COLORREF WindowPixel(HWND window, int x, int y) {
  Surfaces& s = TheSurfaces();
  std::lock_guard lock(s.mutex);
  auto it = s.windows.find(window);
  if (it == s.windows.end() || !it->second.image) return CLR_INVALID;
  const auto& image = *it->second.image;
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return CLR_INVALID;
  // The top byte of the stored pixel is masked off before the conversion to a COLORREF.
  return gdi::FromPixel(image.Row(y)[x] & 0xFFFFFF);
}

bool SaveWindowImageAsPng(HWND window, const std::string& path) {
  std::shared_ptr<gdi::BitmapObject> image;
  {
    Surfaces& s = TheSurfaces();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    if (it == s.windows.end() || !it->second.image) return false;
    // Sharing the bitmap keeps it alive after the lock is released, even if the window's drawing
    // is forgotten meanwhile, and the file is written without holding the mutex.
    image = it->second.image;
  }
  HBITMAP handle = gdi::AddObject(image);
  const bool ok = SaveBitmapAsPng(handle, path);
  DeleteObject(handle);
  return ok;
}

namespace {

// Children nested deeper than this are left out: a parent cycle must not recurse for ever.
constexpr int kMaxPictureDepth = 32;

// The window's own image, copied; null without one.
std::shared_ptr<gdi::BitmapObject> ImageCopy(HWND window) {
  Surfaces& s = TheSurfaces();
  std::lock_guard lock(s.mutex);
  const auto it = s.windows.find(window);
  if (it == s.windows.end() || !it->second.image) return nullptr;
  // A deep copy, so that children can be drawn into it without changing what the window itself has
  // drawn.
  return std::make_shared<gdi::BitmapObject>(*it->second.image);
}

// Fills the rectangle of picture (clipped to it) with one pixel value.
void FillPixels(gdi::BitmapObject& picture, RECT r, uint32_t pixel) {
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, picture.width);
  r.bottom = std::min<LONG>(r.bottom, picture.height);
  for (LONG y = r.top; y < r.bottom; ++y)
    std::fill(picture.Row(y) + r.left, picture.Row(y) + r.right, pixel);
}

// Draws the visible children of window into picture (window's client coordinates), bottom
// of the z-order first.
void DrawChildren(HWND window, gdi::BitmapObject& picture, int depth) {
  if (depth >= kMaxPictureDepth) return;
  // GetWindow walks from the top of the z-order down; the list is then read backwards so that
  // upper siblings overwrite lower ones.
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const HWND child = *it;
    if (!IsWindowVisible(child)) continue;
    RECT outer{};
    GetWindowRect(child, &outer);
    // The outer frame and the client origin are both brought into the parent's client coordinates
    // through the screen, since the child's border may set them apart.
    POINT corners[2] = {{outer.left, outer.top}, {outer.right, outer.bottom}};
    ScreenToClient(window, &corners[0]);
    ScreenToClient(window, &corners[1]);
    POINT origin{0, 0};
    ClientToScreen(child, &origin);
    ScreenToClient(window, &origin);
    RECT client{};
    GetClientRect(child, &client);
    // The border around the client area, as the system would frame it.
    if (corners[1].x - corners[0].x != client.right || corners[1].y - corners[0].y != client.bottom)
      FillPixels(picture, RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y},
                 gdi::ToPixel(GetSysColor(COLOR_BTNSHADOW)));
    std::shared_ptr<gdi::BitmapObject> image = ImageCopy(child);
    if (!image) {
      image = gdi::NewBitmap(std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1),
                             32, 0xFFFFFF);
      // The parent pixels copied below already include lower siblings drawn earlier in this loop.
      if (!image) continue;
      // A child that never drew shows its parent through it.
      for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
          const int px = origin.x + x;
          const int py = origin.y + y;
          if (px >= 0 && py >= 0 && px < picture.width && py < picture.height)
            image->Row(y)[x] = picture.Row(py)[px];
        }
    }
    // Grandchildren go into the child's image before it is copied to the parent, which clips them
    // to the child.
    DrawChildren(child, *image, depth + 1);
    // The stored image dates from the child's last DC and may differ from its present client size;
    // only the part common to both is drawn.
    const int width = std::min<int>(image->width, client.right);
    const int height = std::min<int>(image->height, client.bottom);
    for (int y = 0; y < height; ++y) {
      const int py = origin.y + y;
      if (py < 0 || py >= picture.height) continue;
      for (int x = 0; x < width; ++x) {
        const int px = origin.x + x;
        if (px >= 0 && px < picture.width) picture.Row(py)[px] = image->Row(y)[x];
      }
    }
  }
}

// Works on copies, taking the mutex only for each copy and not while the pictures are put
// together.
std::shared_ptr<gdi::BitmapObject> WindowPicture(HWND window) {
  std::shared_ptr<gdi::BitmapObject> picture = ImageCopy(window);
  if (picture) DrawChildren(window, *picture, 0);
  return picture;
}

}  // namespace

bool SaveWindowPictureAsPng(HWND window, const std::string& path) {
  std::shared_ptr<gdi::BitmapObject> picture = WindowPicture(window);
  if (!picture) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  HBITMAP handle = gdi::AddObject(picture);
  const bool ok = SaveBitmapAsPng(handle, path);
  DeleteObject(handle);
  return ok;
}

COLORREF WindowPicturePixel(HWND window, int x, int y) {
  std::shared_ptr<gdi::BitmapObject> picture = WindowPicture(window);
  if (!picture || x < 0 || y < 0 || x >= picture->width || y >= picture->height) return CLR_INVALID;
  return gdi::FromPixel(picture->Row(y)[x] & 0xFFFFFF);
}

// A DC made earlier still holds the old log through its shared pointer; the next recording DC
// starts a new one.
void ForgetWindowDrawing(HWND window) {
  Surfaces& s = TheSurfaces();
  std::lock_guard lock(s.mutex);
  if (window)
    s.windows.erase(window);
  else
    s.windows.clear();
}

namespace gdi {

std::unique_ptr<GdiDevice> NewDisplayDevice(HWND window, SIZE extent,
                                            std::shared_ptr<RecordingLog>& log) {
  const DeviceCaps caps = ScreenCaps();
  Surfaces& s = TheSurfaces();
  // Read once, so this device keeps its mode even if SetDisplayDrawing is called later.
  const DisplayDrawing drawing = s.drawing;
  if (!window) {
    if (drawing == DisplayDrawing::kRecording) {
      // Screen DCs get a fresh log each time and are not entered in the windows map.
      log = std::make_shared<RecordingLog>();
      return NewRecordingDevice(caps, extent, nullptr);
    }
    auto image =
        NewBitmap(std::max<LONG>(extent.cx, 1), std::max<LONG>(extent.cy, 1), 32, 0xFFFFFF);
    return NewRasterDevice(caps, image);
  }
  std::lock_guard lock(s.mutex);
  // Done before the lookup, because the erasing could otherwise remove the entry that surface
  // refers to.
  DropDestroyedLocked(s);
  WindowSurface& surface = s.windows[window];
  if (drawing == DisplayDrawing::kRecording) {
    if (!surface.log) surface.log = std::make_shared<RecordingLog>();
    auto& records = surface.log->records;
    // With 1000001 records the oldest 500000 go and 500001 stay. Dropping half at once keeps the
    // costly move of the remaining records rare.
    if (records.size() > kMaxRecords)
      records.erase(records.begin(), records.begin() + records.size() / 2);
    log = surface.log;
    return NewRecordingDevice(caps, extent, nullptr);
  }
  return NewRasterDevice(caps, ImageLocked(surface, extent));
}

}  // namespace gdi
}  // namespace platform
