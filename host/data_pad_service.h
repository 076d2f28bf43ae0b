// DataPadService: the host's data pad as a recording document hands it to its module
// documents (IHostDocument slot 25). It records every notice that a module's data-pad values
// changed, so that the pad (and the tests) know to read them again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/data_pad.h"

namespace Kymora {

class DataPadService final : public platform::ComObject<DataPadService, IDataPadService> {
 public:
  static ComPtr<DataPadService> Make();

  struct Change {
    uint32_t messageClassId;
    int32_t flags;
    friend bool operator==(const Change&, const Change&) = default;
  };

  HRESULT ValuesChanged(uint32_t messageClassId, int32_t flags) override;

  // The notices, oldest first.
  const std::vector<Change>& Changes() const { return changes_; }

 private:
  friend class platform::ComObject<DataPadService, IDataPadService>;
  DataPadService() = default;

  std::vector<Change> changes_;
};

}  // namespace Kymora
