// Feeds arbitrary bytes to the dialog template reader: it must refuse or read them, never
// crash, and what it reads must write back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/win32/dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parsed = platform::ParseDialogTemplate(std::span<const BYTE>(data, size));
  if (parsed) {
    const std::vector<BYTE> again = platform::SerializeDialogTemplate(*parsed);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  }
  return 0;
}
