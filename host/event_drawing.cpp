/*
 * Finds the class object registered under an event type id and asks its draw interface for an
 * event's colour and text. A missing interface or a failed call becomes an empty optional, so
 * callers need no separate check.
 */
#include "host/event_drawing.h"

#include <cstdio>

#include "host/framework/zeb_registry.h"
#include "host/strings/host_string.h"
#include "platform/com/codepage.h"

namespace Kymora {

EventDrawing EventDrawing::ForType(uint32_t typeId) {
  EventDrawing drawing;
  // Type id 0 gives an empty drawing without a registry search.
  if (typeId == 0) return drawing;
  if (const ComPtr<IZEBClassObject> object = zeb::FindClassObject(typeId))
    object->QueryInterface(IPODEventDrawClass::kIid, drawing.drawClass_.OutVoid());
  return drawing;
}

std::optional<uint32_t> EventDrawing::Colour(const void* event) const {
  uint32_t colour = 0;
  if (!drawClass_ || FAILED(drawClass_->GetEventColour(0, event, &colour))) return std::nullopt;
  return colour;
}

std::optional<std::string> EventDrawing::Text(IRecordingData* source, int32_t record,
                                              const void* event, double recordValue) const {
  if (!drawClass_) return std::nullopt;
  IQMKString* text = nullptr;
  const HRESULT hr = drawClass_->GetEventText(0, source, record, event, recordValue, &text);
  // Taken over whatever the answer, so that a failing class leaks nothing.
  const std::u16string utf16 = TakeText(text);
  if (FAILED(hr)) return std::nullopt;
  return platform::Utf16ToUtf8(utf16);
}

std::string ColourText(uint32_t colour) {
  // A COLORREF holds red in its low byte.
  char text[8];
  // Eight characters hold the sign, six digits and the terminator. The top byte is ignored:
  // 0x000080FF gives "#FF8000".
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFFu, (colour >> 8) & 0xFFu,
                (colour >> 16) & 0xFFu);
  return text;
}

}  // namespace Kymora
