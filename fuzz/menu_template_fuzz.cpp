// Feeds arbitrary bytes to the menu template reader: it must refuse them or build a menu,
// never crash, and a refused template must leave no menus behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/win32/menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const BYTE> bytes(data, size);
  const size_t liveBefore = platform::LiveMenuCount();
  for (bool popup : {false, true}) {
    if (HMENU menu = platform::CreateMenuFromTemplate(bytes, popup)) DestroyMenu(menu);
    // Destroying the menu takes its submenus with it; a refused one was taken apart already.
    if (platform::LiveMenuCount() != liveBefore) std::abort();
  }
  return 0;
}
