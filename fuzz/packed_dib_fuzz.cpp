// Feeds arbitrary bytes to the bitmap resource reader: it must refuse them or make a bitmap,
// never crash or read past the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/owl/uihelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (HBITMAP bitmap = platform::owl::CreateBitmapFromPackedDib(std::span<const BYTE>(data, size))) {
    DeleteObject(bitmap);
  }
  return 0;
}
