// Ctrl-C for long work: while a scope is open, SIGINT only sets a flag that the work asks for
// at its next step (a progress indicator's update, the kymora program between commands). The
// scopes nest; the flag is cleared when the outermost one opens, and the previous SIGINT
// handler is back once the last one has closed.
//
//   Kymora::InterruptScope scope;   // Ctrl-C from now on asks, does not kill
//   Work();
//   if (Kymora::InterruptRequested()) return Cancelled();
#pragma once

namespace Kymora {

class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

// InterruptRequested(): whether Ctrl-C came since the outermost open scope opened; false with
// no scope open.
bool InterruptRequested();

}  // namespace Kymora
