// The host's data pad as a file: for an analysed recording document, the module's analysis
// views opened together over its module documents (the statistics are those of the open
// views), the pad evaluated and written as tab-separated text, a header and a row per
// function: number, group, name, short name, value, units. kymora analyze --datapad calls it.
//
//   Kymora::DataPadTableOptions options{.path = "pad.tsv"};
//   const Kymora::DataPadTableReport report = Kymora::WriteDataPadTable(*document, options);
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/data_pad_service.h"
#include "host/recording_document.h"

namespace Kymora {

struct DataPadTableOptions {
  std::string path;
  // The view opened before the others, by file name ("ratemeter"); empty: none first.
  std::string first;
  // Called with a view's file name once it is open: what the module's own command for that
  // view does besides opening it (the Rate Meter's analyses the channel again).
  std::function<void(const std::string& fileName)> opened;
};

struct DataPadTableReport {
  std::vector<std::string> views;  // the views open while the pad was evaluated, in order
  size_t rows = 0;                 // the functions written
  std::string error;               // empty when the table was written
  bool Ok() const { return error.empty(); }
};

// WriteDataPadTable(): every analysis view class opened over the module document that takes
// it, the pad evaluated while all are open, the table written through the atomic writer and
// the views closed again.
DataPadTableReport WriteDataPadTable(RecordingDocument& document,
                                     const DataPadTableOptions& options);

// DataPadTableText(): the table of the cells: numbers in the classic form with the shortest
// digits that give them back exactly, texts in UTF-8 (a tab or line break in one becomes a
// space), a blank value for a function that answered none or failed.
std::string DataPadTableText(const std::vector<DataPadService::Cell>& cells);

}  // namespace Kymora
