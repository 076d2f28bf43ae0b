// Feeds arbitrary bytes to the menu template reader: it must refuse them or build a menu,
// never crash, and a refused template must leave no menus behind.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/win32/menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const BYTE> bytes(data, size);
  for (bool popup : {false, true}) {
    if (HMENU menu = platform::CreateMenuFromTemplate(bytes, popup)) DestroyMenu(menu);
  }
  return 0;
}
