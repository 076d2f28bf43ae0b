// The host's side of event draw classes: the class object registered under an event type id,
// asked for the colour of an event and for its description, as the host's event listing
// shows them (CalcEngine::ReadEvents, the spike tables of kymora).
//
//   const Kymora::EventDrawing drawing = Kymora::EventDrawing::ForType(typeId);
//   std::optional<std::string> text = drawing.Text(source, record, bytes, secondsPerTick);
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/event_draw_class.h"

namespace Kymora {

class EventDrawing {
 public:
  EventDrawing() = default;
  // ForType(): the draw class of the newest class object registered under the type id;
  // empty when none is registered or it answers no IPODEventDrawClass.
  static EventDrawing ForType(uint32_t typeId);

  explicit operator bool() const { return static_cast<bool>(drawClass_); }

  // Colour(): the event's colour (a COLORREF); nothing when the draw class gives none.
  std::optional<uint32_t> Colour(const void* event) const;
  // Text(): the event's description in UTF-8; nothing when the draw class gives none.
  // source is the recording's data (null: none), recordValue what its slot 19 answers.
  std::optional<std::string> Text(IRecordingData* source, int32_t record, const void* event,
                                  double recordValue) const;

 private:
  ComPtr<IPODEventDrawClass> drawClass_;
};

// ColourText(): a COLORREF as "#RRGGBB".
std::string ColourText(uint32_t colour);

}  // namespace Kymora
