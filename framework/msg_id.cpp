/*
 * Fetches a family's class number, keeping its low 16 bits, and throws on failure so that callers
 * cache nothing.
 */
#include "framework/msg_id.h"

namespace framework_detail {

uint16_t RequestClassNumber(const GUID& guid) {
  IMsgIdService* service = MsgIdService();
  if (!service) throw ClassNumberUnavailable{};
  uint32_t number = 0;
  if (FAILED(service->GetClassNumber(&guid, &number))) throw ClassNumberUnavailable{};
  return static_cast<uint16_t>(number & 0xFFFF);
}

}  // namespace framework_detail
