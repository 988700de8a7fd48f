#pragma once
// Time that passes only when somebody sleeps or waits on it, so a test of a 3000 ms timeout or
// of the 20 x 500 ms reconnection poll takes no real time. Safe to use from several threads.
#include <atomic>
#include <chrono>

#include "ports/clock.h"

namespace ombrix::sim {

class VirtualClock final : public Clock {
 public:
  std::chrono::milliseconds Now() override { return std::chrono::milliseconds(m_now.load()); }
  void Sleep(std::chrono::milliseconds duration) override { m_now.fetch_add(duration.count()); }
  // Total virtual time slept so far.
  std::chrono::milliseconds Elapsed() { return Now(); }

 private:
  std::atomic<std::chrono::milliseconds::rep> m_now{0};
};

// Real time, for the demo and the dialog's test build.
class SteadyClock final : public Clock {
 public:
  std::chrono::milliseconds Now() override;
  void Sleep(std::chrono::milliseconds duration) override;
};

}  // namespace ombrix::sim
