#include "foundation/controls/printer_dc.h"

#include <iterator>
#include <memory>

#include "platform/win32/system_info.h"

void CreateDefaultPrinterDC(TDC** out) {
  if (!out) return;
  WCHAR entry[255] = {};
  GetProfileStringW(u"windows", u"device", u"", entry, std::size(entry));
  if (entry[0] != u'\0') {
    // The port is not used: the DC only measures and never prints.
    const PrinterDeviceEntry parts = SplitPrinterDeviceEntry(entry);
    auto printer =
        std::make_unique<TPrintDC>(parts.driver.c_str(), parts.device.c_str(), nullptr, nullptr);
    // A printer that cannot be opened gives the screen's DC like no printer at all, rather
    // than a DC without a handle.
    if (printer->GetHDC()) {
      *out = printer.release();
      return;
    }
  }
  *out = new TScreenDC;
}
