#pragma once
// Real time on Linux: CLOCK_MONOTONIC, which no change of the wall clock moves.
#include "ports/clock.h"

namespace ombrix {

class MonotonicClock final : public Clock {
 public:
  std::chrono::milliseconds Now() override;
  // Sleeps the whole duration, also when a signal interrupts it (a first Ctrl-C during an
  // update only warns); a duration of 0 or less returns at once.
  void Sleep(std::chrono::milliseconds duration) override;
};

}  // namespace ombrix
