#pragma once
// Real time on Windows: the tick count and Sleep.
#include "ports/clock.h"

class Win32Clock final : public ombrix::Clock {
 public:
  std::chrono::milliseconds Now() override;
  // Sleep(duration); a negative duration returns at once.
  void Sleep(std::chrono::milliseconds duration) override;
};
