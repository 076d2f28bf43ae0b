// Reading recordings from files: EDF, EDF+ and BDF(+) (a discontinuous EDF+ file gives one
// record per continuous stretch), read on demand through the block cache, and text files of
// columns, parsed once into memory. The kymora program and the tests load recordings through
// LoadRecording(); every failure is one ImportError line.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/recording/block_cache.h"
#include "host/recording/recording.h"

namespace Kymora {

// ImportError: why a file could not be read, as one line that names the file.
class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ImportOptions {
  // Samples per second of a text file without a first "time" column; 0: not given. A file
  // with a rate of its own is refused when this one does not agree with it.
  double rateHz = 0.0;
  // The cache that a file's channels read through; null: the process's shared one.
  std::shared_ptr<BlockCache> cache = nullptr;
  // Where notes go (a long recording split into records); null: the standard error.
  std::function<void(const std::string&)> note = nullptr;
  // The most memory a text file's samples may take; 0: half the machine's memory.
  size_t textMemoryBytes = 0;
};

// LoadRecording(): "-" reads text from the standard input; a file named .edf or .bdf, or one
// that starts as EDF or BDF does, is read as EDF or BDF only; any other file as text.
Recording LoadRecording(const std::string& path, const ImportOptions& options = {});

// ImportEdf(): an EDF, EDF+, BDF or BDF+ file. Signals sampled more slowly than the fastest
// one are brought to its rate by holding each sample, so that a record has one sample
// interval; a rate that does not divide the fastest one is refused.
Recording ImportEdf(const std::string& path, const ImportOptions& options = {});

// ImportText(): a text file of comma- or tab-separated columns, one sample per line. An
// optional first line names the columns (`name` or `name (unit)`): it is the names when one of
// its fields is not a number. A first column named "time" gives the sample times (in s, or the
// units named: ms, us), otherwise options.rateHz gives the sample rate. A blank line starts a
// new record. Values are read in the classic locale; a value that is not a finite number, or
// one too large for a float sample, is refused with its file, line and column.
Recording ImportText(const std::string& path, const ImportOptions& options = {});

// ParseTextRecording(): the text format from a stream; where names the source in messages.
Recording ParseTextRecording(std::istream& in, const ImportOptions& options,
                             const std::string& where);

// CheckGivenRate(): throws ImportError when options.rateHz is given and differs from the
// file's own rate by more than the tolerance (relative).
void CheckGivenRate(const std::string& where, const ImportOptions& options, double secondsPerTick,
                    double tolerance);

}  // namespace Kymora
