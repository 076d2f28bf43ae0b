/*
 * Cuts a comma-separated entry into device, driver and port, left to right, stopping at the first
 * missing comma and dropping text after a third.
 */
#include "platform/gdi/printer_entry.h"

namespace platform {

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

}  // namespace platform
