#include "foundation/log_sink.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <string>

namespace QMK {
namespace {

struct SinkState {
  std::mutex mutex;
  std::function<void(std::string_view)> sink;
};

// Never destroyed: errors may still be logged while static objects are torn down. Made in
// static storage, not on the heap, so that a module unloaded after it logged leaves no block
// behind that nothing points at any more.
SinkState& State() {
  alignas(SinkState) static unsigned char storage[sizeof(SinkState)];
  static SinkState* state = new (storage) SinkState;
  return *state;
}

}  // namespace

void LogSink::WriteLine(std::string_view utf8) {
  SinkState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.sink) {
    state.sink(utf8);
    return;
  }
  // One write per line, so that the line reaches the log whole.
  std::string line;
  line.reserve(utf8.size() + 1);
  line.append(utf8);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void SetLogSinkForTesting(std::function<void(std::string_view)> sink) {
  SinkState& state = State();
  std::lock_guard lock(state.mutex);
  state.sink = std::move(sink);
}

}  // namespace QMK
