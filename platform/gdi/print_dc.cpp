// Printer DCs over cairo's PDF surface, and the print job calls.
#include "platform/gdi/print_dc.h"

#include <atomic>
#include <cmath>

#include "platform/com/codepage.h"
#include "platform/gdi/gdi_device.h"
#include "platform/com/sync.h"
#include "platform/win32/atomic_file.h"

namespace {

using namespace platform::gdi;

constexpr int kDpi = 600;
constexpr int kMargin = 100;  // dots between the paper's edge and the printable area

// Per-DC job state, held as the DC's extension; open is true from a successful StartDocW until
// EndDoc or Abort, while an open page shows only in device->Enabled().
struct PrintJob : DeviceContext::Extension {
  VectorDevice* device = nullptr;  // the DC's own device, which outlives this
  bool information = false;
  bool open = false;
  int pagesBefore = 0;  // pages the device ended in earlier documents
  ~PrintJob() override { Abort(); }
  // An aborted document leaves the file at the output path as it was.
  void Abort() {
    // The destructor runs this too, so a document that has already ended must not be discarded
    // again.
    if (!open) return;
    device->Discard();
    open = false;
  }
};

// A field of mode counts only when its dmFields bit is set; a null mode, or any paper other than
// Letter, gives A4.
DeviceCaps PrinterCaps(const DEVMODEW* mode) {
  bool letter = false, landscape = false;
  if (mode) {
    if (mode->dmFields & DM_PAPERSIZE) letter = mode->dmPaperSize == DMPAPER_LETTER;
    if (mode->dmFields & DM_ORIENTATION) landscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
  }
  // A4 at 600 dpi: 210 / 25.4 * 600 = 4960.6, rounded to 4961, and 297 mm gives 7016.
  int width = letter ? 5100 : 4961;  // 8.5 x 11 inches, or 210 x 297 mm
  int height = letter ? 6600 : 7016;
  // Swapped before the margins come off, so landscape A4 gets horzRes 7016 - 200 = 6816 and
  // vertRes 4761.
  if (landscape) std::swap(width, height);
  DeviceCaps caps;
  caps.technology = DT_RASPRINTER;
  caps.logPixelsX = caps.logPixelsY = kDpi;
  caps.bitsPixel = 24;
  caps.physicalWidth = width;
  caps.physicalHeight = height;
  caps.physicalOffsetX = caps.physicalOffsetY = kMargin;
  caps.horzRes = width - 2 * kMargin;
  caps.vertRes = height - 2 * kMargin;
  caps.horzSizeMm = static_cast<int>(std::lround(caps.horzRes * 25.4 / kDpi));
  caps.vertSizeMm = static_cast<int>(std::lround(caps.vertRes * 25.4 / kDpi));
  return caps;
}

// The cast relies on NewPrinterDc giving its kPrinter DC a PrintJob as extension; on null the last
// error is already set, so callers just return SP_ERROR.
PrintJob* Job(HDC hdc, DeviceContext** out = nullptr) {
  DeviceContext* dc = FindDc(hdc);
  if (!dc || dc->kind != DcKind::kPrinter) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (out) *out = dc;
  return static_cast<PrintJob*>(dc->extension.get());
}

}  // namespace

namespace platform::gdi {

HDC NewPrinterDc(LPCWSTR, LPCWSTR, const DEVMODEW* mode, bool information) {
  const DeviceCaps caps = PrinterCaps(mode);
  auto device = NewVectorDevice(caps, SIZE{caps.horzRes, caps.vertRes});
  auto job = std::make_unique<PrintJob>();
  // Taken before the move below; moving the owning pointer leaves the device at the same address.
  job->device = device.get();
  job->information = information;
  auto dc = NewDc(DcKind::kPrinter, std::move(device));
  dc->extension = std::move(job);
  return AddDc(std::move(dc));
}

}  // namespace platform::gdi

int StartDocW(HDC hdc, const DOCINFOW* info) {
  DeviceContext* dc = nullptr;
  PrintJob* job = Job(hdc, &dc);
  if (!job) return SP_ERROR;
  if (job->information || job->open || !info || !info->lpszOutput || !*info->lpszOutput) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  const DeviceCaps& caps = dc->device->Caps();
  const double points = 72.0 / kDpi;
  const std::string path = platform::Utf16ToUtf8(std::u16string_view(info->lpszOutput));
  // One dot is 72 / 600 = 0.12 points, so the 100-dot offset puts device (0, 0) 12 points in from
  // the paper's edges.
  const Affine base{points, points, caps.physicalOffsetX * points, caps.physicalOffsetY * points};
  if (!job->device->OpenPdf(path, caps.physicalWidth * points, caps.physicalHeight * points,
                            base)) {
    SetLastError(platform::Win32ErrorFromErrno(job->device->FileError()));
    return SP_ERROR;
  }
  job->open = true;
  // The device's page count runs on across documents on one DC, so EndDoc needs this starting
  // value to tell whether this document had pages.
  job->pagesBefore = job->device->PagesEnded();
  static std::atomic<int> jobs{0};
  return ++jobs;
}

int StartPage(HDC hdc) {
  PrintJob* job = Job(hdc);
  if (!job) return SP_ERROR;
  // Enabled() doubles as the page-open flag: a second StartPage without EndPage fails here.
  if (!job->open || job->device->Enabled()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  job->device->BeginPage();
  return 1;
}

int EndPage(HDC hdc) {
  PrintJob* job = Job(hdc);
  if (!job) return SP_ERROR;
  if (!job->open || !job->device->Enabled()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  job->device->EndPage();
  return 1;
}

int EndDoc(HDC hdc) {
  PrintJob* job = Job(hdc);
  if (!job) return SP_ERROR;
  if (!job->open) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // Must come before the page count is compared, or a document whose only page is still open would
  // look empty and be dropped.
  if (job->device->Enabled()) job->device->EndPage();
  // Cleared before the file is closed, so even when Close() fails the job is over and StartDocW
  // can be called again.
  job->open = false;
  if (job->device->PagesEnded() == job->pagesBefore) {
    job->device->Discard();
    return 1;
  }
  // Only now is the file flushed, synced and put in place: a full disk shows here.
  if (!job->device->Close()) {
    SetLastError(platform::Win32ErrorFromErrno(job->device->FileError()));
    return SP_ERROR;
  }
  return 1;
}

int AbortDoc(HDC hdc) {
  PrintJob* job = Job(hdc);
  if (!job) return SP_ERROR;
  if (!job->open) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  job->Abort();
  return 1;
}
