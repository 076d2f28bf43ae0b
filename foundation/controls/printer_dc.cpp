#include "foundation/controls/printer_dc.h"

#include <iterator>
#include <memory>

#include "platform/win32/system_info.h"

PrinterDeviceEntry SplitPrinterDeviceEntry(std::u16string_view entry) {
  PrinterDeviceEntry parts;
  std::u16string* fields[] = {&parts.device, &parts.driver, &parts.port};
  for (std::u16string* field : fields) {
    const size_t comma = entry.find(u',');
    *field = std::u16string(entry.substr(0, comma));
    if (comma == std::u16string_view::npos) break;
    entry.remove_prefix(comma + 1);
  }
  return parts;
}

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
