// The host's data pad as module documents reach it: the service a host document hands out
// under the data-pad family's type id (IHostDocument slot 25), told when the values of the
// module's data-pad functions changed.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"

// The family whose class number, << 16, asks a host document for its data-pad service.
inline constexpr GUID kDataPadServiceFamily = MakeGuid("{F27F875B-433B-4938-874D-D5142ED9D97B}");
// The data pad's message class; its class number, << 16, names the data-pad values.
inline constexpr GUID kDataPadMessageClass = MakeGuid("{882B59A4-611B-461D-A9BD-35155A25CDC3}");

struct IDataPadService : IUnknown {
  static constexpr IID kIid = MakeGuid("{4021A444-7899-11D4-8110-00A0C9E26433}");
  using Base = IUnknown;
  // The values of a message class's data-pad functions changed; the pad reads them again.
  virtual HRESULT ValuesChanged(uint32_t messageClassId, int32_t flags) = 0;        // 11
};
