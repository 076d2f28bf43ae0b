// The default printer's entry in the win.ini profile ("device" under "windows": "name,driver,
// port") split into its parts. The host's print service and the module's printer DC read it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// PrinterDeviceEntry: the parts of a win.ini "device" entry ("name,driver,port").
struct PrinterDeviceEntry {
  std::u16string device;
  std::u16string driver;
  std::u16string port;
};

// SplitPrinterDeviceEntry(): the entry split at its first two commas; missing parts are empty.
PrinterDeviceEntry SplitPrinterDeviceEntry(std::u16string_view entry);

}  // namespace platform
