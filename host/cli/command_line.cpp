/*
 * Turns option texts into values and sends results out of the program. The parsers accept a text
 * only when all of it was consumed, and throw a UsageError naming the option otherwise. The
 * writers differ in how they fail: one returns false, the other throws.
 */
#include "host/cli/command_line.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/win32/atomic_file.h"

namespace kymora_cli {

double ParseDouble(const std::string& option, const std::string& text) {
  std::string_view digits(text);
  // from_chars does not take a leading plus sign, so "+0.5" is read as "0.5". ParseInt has no such
  // step and refuses "+5".
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end test refuses trailing text such as "1.5x"; from_chars does read "inf" and "nan", which
  // isfinite then refuses.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      !std::isfinite(value))
    throw UsageError(option + ": \"" + text + "\" is not a number");
  return value;
}

int ParseInt(const std::string& option, const std::string& text, int lowest) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest)
    throw UsageError(option + ": \"" + text + "\" is not a whole number of at least " +
                     std::to_string(lowest));
  return value;
}

TickPosition ParsePosition(const std::string& option, const std::string& text, bool isEnd) {
  const size_t colon = text.find(':');
  // Without a colon, substr takes the whole text. "3" gives record 2 with tick 0, or INT32_MAX for
  // an end; "3:250" gives record 2, tick 250.
  const int record = ParseInt(option, text.substr(0, colon), 1);
  if (colon == std::string::npos) return TickPosition{isEnd ? INT32_MAX : 0, record - 1};
  return TickPosition{ParseInt(option, text.substr(colon + 1), 0), record - 1};
}

bool WriteStandardOutput(std::string_view text) {
  // Cleared so that a stale error is not reported as the reason; EIO stands in when the failed
  // call sets none.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
      std::fflush(stdout) == 0 && !std::ferror(stdout))
    return true;
  std::fprintf(stderr, "kymora: cannot write the standard output: %s\n",
               std::strerror(errno != 0 ? errno : EIO));
  return false;
}

void WriteResultFile(const std::string& option, const std::string& path, std::string_view text) {
  std::string message;
  if (!platform::WriteFileAtomically(path, text, &message))
    throw std::runtime_error(option + ": " + message);
}

}  // namespace kymora_cli
