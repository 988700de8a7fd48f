// Real time on Linux: CLOCK_MONOTONIC read, and sleeps that finish what a signal broke off.
#include "platform/linux/monotonic_clock.h"

#include <time.h>

#include <cerrno>

namespace ombrix {

std::chrono::milliseconds MonotonicClock::Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(now.tv_sec) * 1000 +
                                   now.tv_nsec / 1'000'000);
}

void MonotonicClock::Sleep(std::chrono::milliseconds duration) {
  if (duration.count() <= 0) return;
  timespec left{};
  left.tv_sec = static_cast<time_t>(duration.count() / 1000);
  left.tv_nsec = static_cast<long>(duration.count() % 1000) * 1'000'000;
  // What an interrupted sleep has left is slept on; nothing else can fail here.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

}  // namespace ombrix
