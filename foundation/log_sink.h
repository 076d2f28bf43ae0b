// The one narrow UTF-8 sink the module's log lines go through: standard error unless a test
// routes them elsewhere. XQMK writes its line here; nothing writes wide text to standard error.
#pragma once

#include <functional>
#include <string_view>

namespace QMK {

class LogSink {
 public:
  // WriteLine(): writes one line of UTF-8 (without its line end) and flushes. Lines from
  // different threads do not interleave.
  static void WriteLine(std::string_view utf8);
};

// SetLogSinkForTesting(): hands every line (without its line end) to sink instead of standard
// error; an empty function restores standard error.
void SetLogSinkForTesting(std::function<void(std::string_view)> sink);

}  // namespace QMK
