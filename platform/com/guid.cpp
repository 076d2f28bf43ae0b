/*
 * Converts GUIDs to and from text at run time, with the same parser that MakeGuid runs at compile
 * time.
 */
#include "platform/com/guid.h"

#include <cstdio>

bool ParseGuid(std::u16string_view text, GUID& out) {
  GUID g{};
  if (!platform_detail::ParseGuidText(text, g)) {
    out = GUID_NULL;
    return false;
  }
  out = g;
  return true;
}

std::string FormatGuidNarrow(const GUID& g) {
  // The braced form is 38 characters, so 40 leaves room for the terminator.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buffer;
}

std::u16string FormatGuid(const GUID& g) {
  const std::string narrow = FormatGuidNarrow(g);
  return std::u16string(narrow.begin(), narrow.end());
}
