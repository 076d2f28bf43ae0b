// DisplayPreferences: the host's display settings as the analysis views and the
// Discriminator's graphs read them, through the analysis document's host settings reader and
// the host colour service, and the graticule appearance the graph drawers take from them.
//
//   DisplayPreferences preferences(document->Service21(), colours);
//   preferences.Read();
//   drawer->SetDisplayInfo(preferences.GraphInfo());
#pragma once

#include <cstdint>

#include "graph/graph_records.h"
#include "platform/com/unknown.h"
#include "sdk/host_colours.h"
#include "sdk/zeb_document.h"

namespace Neuvane {

class DisplayPreferences {
 public:
  // Both are held; either may be null (nothing is read without a reader; the graticule colour
  // comes from the palette without a colour service).
  DisplayPreferences(IDocumentService21* reader, IHostColourService* colours);

  // Read(): the six preferences, in the host's order (count, index colour, graticule colour,
  // value B, graticule dots, graticule shown), each through an empty message of its id. A
  // value the reader does not give keeps what the field held.
  void Read();
  // GraphInfo(): {1, 175, graticule colour, graticule dots, graticule shown is not 0}.
  MGraph1::GraphDisplayInfo GraphInfo() const;

  IDocumentService21* Reader() const { return reader_.Get(); }
  IHostColourService* ColourService() const { return colours_.Get(); }

  // Value B, the index colour and the count are read but used by no view.
  int32_t valueB = 0;
  COLORREF indexColour = 0;
  COLORREF graticuleColour = 0x00FFAFAF;
  int32_t count = 1;  // never 0
  uint32_t graticuleDots = 0;
  int32_t graticuleShown = 1;

 private:
  ComPtr<IDocumentService21> reader_;
  ComPtr<IHostColourService> colours_;
};

}  // namespace Neuvane
