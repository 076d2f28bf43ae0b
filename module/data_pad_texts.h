// The texts of the module's 80 data-pad functions: names, short names, descriptions and the
// units shown after each value, from the module's string table, each table loaded once per
// process on its first use and shared by every call. The function classes and items answer
// the host with them.
//
//   IQMKString* name = nullptr;
//   if (DataPadName(12, &name) == S_OK) ...  // "AH: Bin with Maximum"
#pragma once

#include <cstdint>

#include "sdk/qmk_string_interface.h"

namespace Neuvane {

class SpikeDoc;

// DataPadName(), DataPadShortName(), DataPadDescription(): the function's text with one
// reference for the caller; E_FAIL, *out untouched, for a number outside 0 to 79.
HRESULT DataPadName(int32_t number, IQMKString** out);
HRESULT DataPadShortName(int32_t number, IQMKString** out);
HRESULT DataPadDescription(int32_t number, IQMKString** out);
// DataPadUnits(): " " for Channel, Selected Unit and the counts, the document's amplitude
// units for the Amplitude Histogram's x statistics and " s" for the other views' x
// statistics; E_FAIL, *out untouched, for a number outside 0 to 79.
HRESULT DataPadUnits(const SpikeDoc& document, int32_t number, IQMKString** out);

}  // namespace Neuvane
