// A library that loads but has no DllGetClassObject: the framework loader must refuse it.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t ZebWithoutEntryAnswer() { return 7; }
