/*
 * Reads the display preferences through the framework's document service and hands the graticule
 * part to the graph library. Read asks for each value with its own query message, so one that
 * cannot be read keeps its former value while the others still update. GraphInfo then copies the
 * current fields, so Read has to come first for it to reflect the stored preferences.
 */
#include "views/display_preferences.h"

#include "framework/framework_access.h"
#include "sdk/zeb_ids.h"
#include "views/unit_colour_palette.h"

namespace Neuvane {

namespace {

// An empty message of the id from the framework's query-message factory; null without one.
ComPtr<IMessage> QueryFor(uint32_t id) {
  ComPtr<IMessage> message;
  IQueryMessageFactory* factory = QueryMessageFactory();
  // A missing factory or a failed creation gives null, which makes the caller skip that one
  // preference.
  if (!factory || FAILED(factory->CreateQueryMessage(id, 0, message.Out()))) message.Reset();
  return message;
}

}  // namespace

DisplayPreferences::DisplayPreferences(IDocumentService21* reader, IHostColourService* colours)
    : reader_(reader), colours_(colours) {}

void DisplayPreferences::Read() {
  if (!reader_) return;
  using namespace FixedMessageId;
  // Each read goes into a local first: a reader that fails must not leave half a value.
  int32_t value = 0;
  // Only S_OK counts as an answer, so other success codes leave the field alone too. A stored 0
  // becomes 1; other values pass unchanged.
  if (ComPtr<IMessage> m = QueryFor(kDisplayCount))
    if (reader_->ReadInteger(m.Get(), &value) == S_OK) count = value == 0 ? 1 : value;
  if (ComPtr<IMessage> m = QueryFor(kDisplayIndexColour))
    if (reader_->ReadInteger(m.Get(), &value) == S_OK)
      indexColour = UnitColourPalette::Current().ColourForIndex(value);
  if (ComPtr<IMessage> m = QueryFor(kDisplayGraticuleColour))
    if (reader_->ReadInteger(m.Get(), &value) == S_OK)
      graticuleColour =
          UnitColourPalette::Current().HostColour(colours_.Get(), static_cast<uint16_t>(value));
  if (ComPtr<IMessage> m = QueryFor(kDisplayValueB))
    if (reader_->ReadSwitch(m.Get(), &value) == S_OK) valueB = value;
  uint32_t word = 0;
  if (ComPtr<IMessage> m = QueryFor(kDisplayGraticuleDots))
    if (reader_->ReadWord(m.Get(), &word) == S_OK) graticuleDots = word;
  if (ComPtr<IMessage> m = QueryFor(kDisplayGraticuleShown))
    if (reader_->ReadSwitch(m.Get(), &value) == S_OK) graticuleShown = value;
}

MGraph1::GraphDisplayInfo DisplayPreferences::GraphInfo() const {
  MGraph1::GraphDisplayInfo info;
  info.value1 = 1;
  info.value2 = 175;
  info.graticuleColour = graticuleColour;
  info.graticuleStyle = static_cast<int>(graticuleDots);
  info.showGraticule = graticuleShown != 0;
  return info;
}

}  // namespace Neuvane
