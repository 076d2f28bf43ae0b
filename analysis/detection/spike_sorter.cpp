#include "analysis/detection/spike_sorter.h"

namespace Neuvane {

// The document's spike store does not exist yet: every detection runs without one, and its
// events carry no measurement and no unit.
SpikeSorter* FindSpikeStore(IUnknown*) { return nullptr; }

}  // namespace Neuvane
