/*
 * Keeps one process-wide count of open scopes, swapping the SIGINT handler in on the first open
 * and back on the last close.
 */
#include "host/interrupt_watch.h"

#include <csignal>
#include <mutex>

namespace Kymora {
namespace {

// The handler only sets the flag: nothing else is safe in a signal handler.
volatile std::sig_atomic_t interrupted = 0;

class Watch {
 public:
  static Watch& Instance() {
    static Watch watch;
    return watch;
  }

  void Open() {
    std::lock_guard lock(mutex_);
    if (open_++ > 0) return;
    // Cleared before the handler goes in: the other way round, a Ctrl-C arriving between the two
    // steps would be lost.
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { interrupted = 1; };
    sigemptyset(&action.sa_mask);
    installed_ = sigaction(SIGINT, &action, &previous_) == 0;
  }
  void Close() {
    std::lock_guard lock(mutex_);
    if (--open_ > 0) return;
    // If the handler never went in, previous_ holds nothing to put back.
    if (installed_) sigaction(SIGINT, &previous_, nullptr);
    installed_ = false;
    interrupted = 0;
  }

 private:
  std::mutex mutex_;
  int open_ = 0;
  bool installed_ = false;
  struct sigaction previous_ {};
};

}  // namespace

InterruptScope::InterruptScope() { Watch::Instance().Open(); }
InterruptScope::~InterruptScope() { Watch::Instance().Close(); }

bool InterruptRequested() { return interrupted != 0; }

}  // namespace Kymora
