// A sampling run: the host's stand-in for an acquisition. It replays the records of a source
// recording (a file's or the synthetic one) into new records of a recording document, chunk
// by chunk, and calls the online sinks of the document's module documents as the hardware
// would drive them: CanSample, sampling started; per record block started (with a host value
// that the recording data maps to the new record), samples appended then data arrived, block
// ended; sampling stopped.
//
//   Kymora::SamplingReport report = Kymora::RunSampling(*document, source, {.chunkTicks = 2000});
//   if (report.refused) Report(report.refusal);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/recording_document.h"

namespace Kymora {

struct SamplingOptions {
  // Samples per channel in each arrival (at least 1); the last chunk of a record may be
  // shorter.
  int32_t chunkTicks = 1000;
  // Whether block i is to be analysed (the sinks' "analyse" flag); blocks past the list are.
  std::vector<bool> analyseBlocks;
  // Asked after every arrival (null: always true); false stops the acquisition there: the
  // block ends with the samples it has and sampling stops.
  std::function<bool()> keepGoing;
};

struct SamplingReport {
  // A sink refused to sample: nothing was sampled; its text (may be empty) and answer.
  bool refused = false;
  std::u16string refusal;
  HRESULT code = S_OK;
  // The records made, in order.
  std::vector<int> records;
  // keepGoing stopped the run before the source's end.
  bool stopped = false;
};

// RunSampling(): samples every record of source into new records of the document (its
// channels take the source's channels of the same index). Throws std::invalid_argument when
// the document has fewer channels than the source or the chunk is not positive, before any
// sink is called.
SamplingReport RunSampling(RecordingDocument& document, const Recording& source,
                           const SamplingOptions& options);

}  // namespace Kymora
