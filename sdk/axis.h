// The host's axis component as the module's graphs see it: the affine transform both sides
// speak, the one helper that turns a mapped value into a pixel, the axis objects (IAxis,
// IAxisTicks), the factory that makes them and the callback of axis controls.
//
//   int x = AxisPixel(domainPixelTransform, value, plot.left);
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/com/oleauto.h"
#include "platform/gdi/gdi_types.h"
#include "sdk/progress_display.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/zeb_framework.h"

// AxisTransform: pixel = (value + offset) × scale + origin; value = (pixel − origin) / scale −
// offset. As a unit transform it maps data to displayed units the same way, without origin.
struct AxisTransform {
  double scale = 1.0;
  double offset = 0.0;
};
static_assert(sizeof(AxisTransform) == 16, "two doubles cross the interface");

// Pixel positions saturate at ±kPixelLimit. GDI draws nothing beyond ±2^27, so a saturated
// position lies outside every rectangle, and sums and differences of two positions still fit
// in an int.
inline constexpr int kPixelLimit = 1 << 29;

// PixelFromPosition(): a position in pixels as an int, truncated toward zero. Beyond the
// limit it saturates; NaN lands at −kPixelLimit (a plain cast is undefined for both, and NaN
// samples and far zooms give them).
inline int PixelFromPosition(double position) {
  if (std::isnan(position)) return -kPixelLimit;
  if (position >= kPixelLimit) return kPixelLimit;
  if (position <= -kPixelLimit) return -kPixelLimit;
  return static_cast<int>(position);  // truncates toward zero
}

// AxisPixel(): the pixel of a value under a transform, measured from origin.
inline int AxisPixel(const AxisTransform& transform, double value, int origin) {
  return PixelFromPosition((value + transform.offset) * transform.scale + origin);
}

// AxisValue(): the value of a pixel under a transform; 0 when the scale is 0.
inline double AxisValue(const AxisTransform& transform, double pixel, int origin) {
  if (transform.scale == 0.0) return 0.0;
  return (pixel - origin) / transform.scale - transform.offset;
}

// The axis factory's type id is (class number of the progress class's family) << 16 |
// kAxisFactoryClassIndex.
inline constexpr const GUID& kAxisFactoryClassFamily = kProgressClassFamily;
inline constexpr uint32_t kAxisFactoryClassIndex = 9;

// Styles the graph library creates axes with; bits 0 and 1 set make a horizontal (x) axis.
inline constexpr int32_t kDomainAxisStyle = 0x43;
inline constexpr int32_t kRangeAxisStyle = 0x40;
inline constexpr int32_t kDomainAxisControlStyle = 110035;
inline constexpr int32_t kRangeAxisControlStyle = 110032;
inline constexpr int32_t kAxisStyleOrientationMask = 0x3;
inline constexpr int32_t kAxisStyleHorizontal = 0x3;

// Creation arguments: a free-standing drawer's axes and those inside a graph window.
inline constexpr int32_t kFreeStandingAxis = -1;
inline constexpr int32_t kWindowAxis = 0;

// MeasureMargin modes: for printing and copies, and for the screen.
inline constexpr int32_t kAxisMarginPrint = 5;
inline constexpr int32_t kAxisMarginScreen = 6;

// Draw parts: printing passes 0, the screen's back buffer 0xFFFF.
inline constexpr int32_t kAxisDrawAll = 0xFFFF;

// Flags 2, bit 0x8000: the drawer draws the axes itself into its back buffer. Bit 0x200: the
// views set it on every axis at set-up (the host's axis keeps its labels inside its rectangle).
// Flags 1, bit 1 (0x2): histograms set it on their y axis (the host's axis ticks whole numbers).
inline constexpr int32_t kAxisFlags2DrawnByDrawer = 0x8000;
inline constexpr int32_t kAxisFlags2LabelsInside = 0x200;
inline constexpr int32_t kAxisFlags1WholeNumbers = 0x2;

struct IDragScaleObserver;

// IAxis: one axis. Pairs cross maximum first. Texts are copied; the caller keeps its string.
struct IAxis : IUnknown {
  static constexpr IID kIid = MakeGuid("{EBAD47D1-A398-11D3-80C0-005004AD3C53}");
  using Base = IUnknown;
  // The unit transform (null: unchanged) and the units text (null: unchanged).
  virtual HRESULT SetUnits(const AxisTransform* transform, IQMKString* text) = 0;  // 3
  // The unit transform, and the units text with one reference when text is not null.
  virtual HRESULT GetUnits(AxisTransform* transform, IQMKString** text) = 0;       // 4
  virtual HRESULT SetInterval(const double maxMin[2]) = 0;                          // 5
  virtual HRESULT GetInterval(double maxMin[2]) = 0;                                // 6
  virtual HRESULT SetRect(const RECT* rect) = 0;                                    // 8
  // The transform from data values to pixels of the rectangle (reserved: not read).
  virtual HRESULT GetPixelTransform(void* reserved, AxisTransform* inOut) = 0;      // 9
  // The pixels the axis needs beside the plot (reserved 0).
  virtual HRESULT MeasureMargin(int32_t mode, HDC dc, int32_t reserved, int32_t* out) = 0;  // 11
  // Grid lines in pixels from the rectangle's edge: first, then adding step (reserved: not
  // read).
  virtual HRESULT GetGridSpacing(void* reserved, double* first, double* step) = 0;  // 12
  virtual HRESULT SetTitle(IQMKString* title) = 0;                                  // 13
  virtual HRESULT SetOption(VARIANT_BOOL option) = 0;                               // 14
  // Draws the axis into dc, measuring on attributeDc when given.
  virtual HRESULT Draw(HDC dc, HDC attributeDc, int32_t parts) = 0;                 // 19
  virtual HRESULT SetAutoScaleExtent(const double maxMin[2]) = 0;                   // 23
  virtual HRESULT AddObserver(IDragScaleObserver* observer) = 0;                    // 25
  virtual HRESULT RemoveObserver(IDragScaleObserver* observer) = 0;                 // 26
  virtual HRESULT SetBounds(double max, double min) = 0;                            // 27
  // The smallest interval width (second: 0.0 from the library).
  virtual HRESULT SetMinSpan(double span, double second) = 0;                       // 28
  virtual HRESULT SetFlags1(int32_t flags) = 0;                                     // 30
  virtual HRESULT GetFlags1(int32_t* out) = 0;                                      // 31
  virtual HRESULT GetFlags2(int32_t* out) = 0;                                      // 32
  virtual HRESULT SetFlags2(int32_t flags) = 0;                                     // 33
  // A copy with one reference (reserved 0).
  virtual HRESULT Clone(int32_t reserved, IAxis** out) = 0;                         // 34
};

// One tick as IAxisTicks hands it out: its pixel offset from the rectangle's left edge (x) or
// top edge (y), then 4 bytes that are always 0.
struct AxisTickEntry {
  int32_t offset;
  int32_t reserved;
};
static_assert(sizeof(AxisTickEntry) == 8, "ticks cross as 8-byte entries");

// IAxisTicks: the ticks an axis places and its rectangle.
struct IAxisTicks : IUnknown {
  static constexpr IID kIid = MakeGuid("{CDD20818-F236-4416-88AC-3631F931A539}");
  using Base = IUnknown;
  virtual HRESULT GetTickCount(int32_t* out) = 0;                                   // 3
  // At most capacity ticks into entries, in ascending offset; how many in *count.
  virtual HRESULT GetTicks(int32_t capacity, AxisTickEntry* entries, int32_t* count) = 0;  // 4
  virtual HRESULT GetRect(RECT* out) = 0;                                           // 5
};

// IAxisFactory: the host's class object that makes axes and axis controls.
struct IAxisFactory : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{EBAD47D2-A398-11D3-80C0-005004AD3C53}");
  using Base = IZEBClassObject;
  // An axis control: a child window of parent that the user drags (a and b: 0 and −1).
  virtual HRESULT CreateAxisControl(HWND parent, int32_t a, int32_t b, int32_t style, int32_t id,
                                    IAxis** out) = 0;                               // 7
  // A plain axis with one reference (reserved 0).
  virtual HRESULT CreateAxis(int32_t reserved, int32_t creationArgument, int32_t style,
                             IAxis** out) = 0;                                      // 8
};

// IDragScaleObserver: what an axis control tells while the user drags or rescales it.
struct IDragScaleObserver : IUnknown {
  static constexpr IID kIid = MakeGuid("{EBAD47D0-A398-11D3-80C0-005004AD3C53}");
  using Base = IUnknown;
  virtual HRESULT OnBeginDrag(int32_t id) = 0;                                      // 3
  virtual HRESULT OnEndDrag(int32_t id) = 0;                                        // 4
  // The pixel transform is read only during the call; reserved is not read.
  virtual HRESULT OnScalingChanged(int32_t id, const void* reserved,
                                   const AxisTransform* pixelTransform) = 0;        // 5
  virtual HRESULT OnAutoScale(int32_t id) = 0;                                      // 6
  virtual HRESULT Reserved7() = 0;                                                  // 7
};
