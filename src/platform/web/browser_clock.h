#pragma once
// The time port on the browser's clock. The page has one thread, so a sleep must not block
// it: Sleep suspends the C++ call (Asyncify) and resumes it from a timer, and the page stays
// live meanwhile.
#include "ports/clock.h"

namespace ombrix::web {

class BrowserClock final : public Clock {
 public:
  // performance.now(), in whole milliseconds.
  std::chrono::milliseconds Now() override;
  // Awaits a timer of `duration` (nothing for 0 or less). Only from a call the page made
  // asynchronously (it unwinds the C++ stack while it waits).
  void Sleep(std::chrono::milliseconds duration) override;
};

}  // namespace ombrix::web
