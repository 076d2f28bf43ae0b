// A tiny shared library that the library tests load by its Windows name, PlatformTestLib.dll.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t PlatformTestLibAnswer() { return 42; }

extern "C" __attribute__((visibility("default"))) const void* PlatformTestLibAddress() {
  return reinterpret_cast<const void*>(&PlatformTestLibAnswer);
}
