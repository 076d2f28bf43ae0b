// Reading recordings from files: EDF, EDF+ and BDF(+) through EDFlib (a discontinuous EDF+ file
// gives one record per continuous stretch) and text files of columns. The kymora program and the
// tests load recordings through LoadRecording(); every failure is one ImportError line.
#pragma once

#include <istream>
#include <stdexcept>
#include <string>

#include "host/recording/recording.h"

namespace Kymora {

// ImportError: why a file could not be read, as one line that names the file.
class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ImportOptions {
  // Samples per second of a text file without a first "time" column; 0: not given.
  double rateHz = 0.0;
};

// LoadRecording(): an EDF or BDF file (known by its first bytes) or else a text file.
Recording LoadRecording(const std::string& path, const ImportOptions& options = {});

// ImportEdf(): an EDF, EDF+, BDF or BDF+ file. Signals sampled more slowly than the fastest
// one are brought to its rate by holding each sample, so that a record has one sample
// interval; a rate that does not divide the fastest one is refused.
Recording ImportEdf(const std::string& path);

// ImportText(): a text file of comma- or tab-separated columns, one sample per line. An
// optional first line names the columns (`name` or `name (unit)`); a first column named
// "time" gives the sample times (in s, or the units named: ms, us), otherwise options.rateHz
// gives the sample rate. A blank line starts a new record. Values are read in the classic
// locale; a value that is not a finite number is refused.
Recording ImportText(const std::string& path, const ImportOptions& options = {});

// ParseTextRecording(): the text format from a stream; where names the source in messages.
Recording ParseTextRecording(std::istream& in, const ImportOptions& options,
                             const std::string& where);

}  // namespace Kymora
