// SteadyClock: real time for the simulator, read from and slept on the system's steady clock.
#include "sim/virtual_clock.h"

#include <thread>

namespace ombrix::sim {

std::chrono::milliseconds SteadyClock::Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyClock::Sleep(std::chrono::milliseconds duration) {
  if (duration > std::chrono::milliseconds{0}) std::this_thread::sleep_for(duration);
}

}  // namespace ombrix::sim
