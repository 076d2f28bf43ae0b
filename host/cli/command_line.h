// What every kymora subcommand shares: the exit codes, the error that is bad usage, option
// values read as a person types them (numbers in the classic form, positions "R:T"), and the
// two ways results leave the program (the standard output, files through the atomic writer).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "sdk/recording_services.h"

namespace kymora_cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the work failed or was cancelled
inline constexpr int kExitUsage = 2;

// UsageError: an option value that is malformed or does not fit the recording, reported as
// one line (exit code 2); any other error is the work failing (exit code 1).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ParseDouble(): a finite number in the classic form, whatever the locale.
double ParseDouble(const std::string& option, const std::string& text);
// ParseInt(): a whole number of at least lowest.
int ParseInt(const std::string& option, const std::string& text, int lowest);
// ParsePosition(): "R" or "R:T": record R counted from 1, tick T inside it (0 when missing;
// for an end, INT32_MAX: the whole record R).
TickPosition ParsePosition(const std::string& option, const std::string& text, bool isEnd);

// WriteStandardOutput(): the results on the standard output, flushed; false, with the reason
// printed, when they cannot be written (a full disk, /dev/full). Text already written through
// std::cout (the help) is checked by writing nothing.
bool WriteStandardOutput(std::string_view text);

// WriteResultFile(): a file of results through the atomic file writer; throws with the option,
// the file and the system's reason when it cannot be written.
void WriteResultFile(const std::string& option, const std::string& path, std::string_view text);

}  // namespace kymora_cli
