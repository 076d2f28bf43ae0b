/*
 * Allocates a new document class object on every call.
 */
#include "analysis/spike_doc_class.h"

namespace Neuvane {

ComPtr<SpikeDocClass> CreateSpikeDocClass() {
  // The returned pointer holds its only reference.
  return ComPtr<SpikeDocClass>(new SpikeDocClass(u"Neuvane View Document", &kSpikeDocCategory,
                                                 1, 0));
}

}  // namespace Neuvane
