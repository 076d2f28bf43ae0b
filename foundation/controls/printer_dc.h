// The default printer of the win.ini profile: its "device" entry split into its parts, and a DC
// for it that the views' clipboard pictures measure with (the screen's when there is none).
#pragma once

#include "platform/gdi/printer_entry.h"
#include "platform/owl/dc.h"

// PrinterDeviceEntry, SplitPrinterDeviceEntry(): the platform's, under the names the controls
// have always used.
using PrinterDeviceEntry = platform::PrinterDeviceEntry;
using platform::SplitPrinterDeviceEntry;

// CreateDefaultPrinterDC(): *out becomes a new DC (deleted through its virtual destructor) for
// the default printer, or a screen DC when there is none or it cannot be opened.
void CreateDefaultPrinterDC(TDC** out);
