// The default printer of the win.ini profile: its "device" entry split into its parts, and a DC
// for it that the views' clipboard pictures measure with (the screen's when there is none).
#pragma once

#include <string>
#include <string_view>

#include "platform/owl/dc.h"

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
