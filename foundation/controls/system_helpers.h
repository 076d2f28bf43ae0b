// Small system services of the controls and views: the operating-system information, dialog
// fonts in points ("MS Shell Dlg 2", larger for Chinese and Japanese), the metafile picture
// the clipboard's CF_METAFILEPICT needs, and a DC for the default printer that the views'
// clipboard pictures measure with.
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi/metafile.h"
#include "platform/owl/dc.h"
#include "platform/owl/gdi.h"
#include "platform/win32/system_info.h"

// OSInfo: what the system reports about itself, read once per process.
struct OSInfo {
  SYSTEM_INFO systemInfo;
  OSVERSIONINFOW versionInfo;  // dwOSVersionInfoSize is that of OSVERSIONINFOW
};

// GetOSInfo(): the information, read on the first call (thread-safe).
const OSInfo& GetOSInfo();

// kDialogFontFace: the face of dialog fonts.
inline constexpr char16_t kDialogFontFace[] = u"MS Shell Dlg 2";

// DefaultDialogPointSize(): 12 when the application's language is Chinese or Japanese,
// otherwise (also without an application object) 10.
int DefaultDialogPointSize();

// PointSizeToLogicalHeight(): the cell height (positive) of a font of points on dc: points
// scaled by the DC's vertical resolution, then by its window over viewport x extent.
int PointSizeToLogicalHeight(HDC dc, int points);
// The same through the library DC, whose metrics may come from another DC (print preview).
int PointSizeToLogicalHeight(const TDC& dc, int points);

// MakeDialogFont(): constructs in out (storage for one TFont) a dialog font of pointSize
// points (0: the default size) for dc, rotated by escapement (tenths of a degree); the caller
// destroys it. Rotated fonts, and fonts for devices other than raster displays, are TrueType
// only.
TFont* MakeDialogFont(TFont* out, TDC& dc, int pointSize, int escapement);

// CreateDialogFontHandle(): *out becomes a new dialog font for dc (null: the screen) that the
// caller deletes, or null when it could not be made; false only for a null out.
bool CreateDialogFontHandle(HDC dc, HFONT* out, int pointSize, int escapement);

// EnhMetaFileHolder: an enhanced metafile and whether it is still ours to delete (the views
// clear the flag once the clipboard has taken it).
class EnhMetaFileHolder {
 public:
  EnhMetaFileHolder() = default;
  explicit EnhMetaFileHolder(HENHMETAFILE handle) : owned(handle != nullptr), metafile(handle) {}
  ~EnhMetaFileHolder();
  EnhMetaFileHolder(const EnhMetaFileHolder&) = delete;
  EnhMetaFileHolder& operator=(const EnhMetaFileHolder&) = delete;

  // CreateMetaFilePict(): a fixed global block holding the METAFILEPICT of the metafile
  // (MM_ANISOTROPIC, extents = the frame's right and bottom in 0.01 mm) for the clipboard,
  // measured against reference; the holder keeps the enhanced metafile. Null when there is no
  // metafile, it records nothing or memory runs out.
  HGLOBAL CreateMetaFilePict(const TDC& reference) const;

  bool owned = false;
  HENHMETAFILE metafile = nullptr;
};

// PrinterDeviceEntry: the parts of a win.ini "device" entry ("name,driver,port").
struct PrinterDeviceEntry {
  std::u16string device;
  std::u16string driver;
  std::u16string port;
};

// SplitPrinterDeviceEntry(): the entry split at its first two commas; missing parts are empty.
PrinterDeviceEntry SplitPrinterDeviceEntry(std::u16string_view entry);

// CreateDefaultPrinterDC(): *out becomes a new DC (deleted through its virtual destructor) for
// the default printer, or a screen DC when there is none or it cannot be opened.
void CreateDefaultPrinterDC(TDC** out);
