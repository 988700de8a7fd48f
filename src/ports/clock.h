#pragma once
// The time port: real time in the products, virtual time in tests and the simulator.
#include <chrono>

namespace ombrix {

class Clock {
 public:
  virtual ~Clock() = default;
  // Time since an arbitrary origin; never goes backwards.
  virtual std::chrono::milliseconds Now() = 0;
  // Returns after `duration` has passed on this clock.
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace ombrix
