// A deadline, and poll() on one descriptor until it is ready or the deadline has passed.
#include "platform/linux/poll_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace ombrix::linux_platform {

Deadline::Deadline(std::chrono::milliseconds bound)
    : m_end(std::chrono::steady_clock::now() + std::max(bound, std::chrono::milliseconds::zero())) {}

bool Deadline::Passed() const { return std::chrono::steady_clock::now() >= m_end; }

int Deadline::RemainingMs() const {
  // With 0.3 ms left this gives 1; truncating would give 0, and poll() would return at once and
  // report a timeout too early.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

PollResult PollUntil(int fd, short events, const Deadline& deadline, short& revents) {
  for (;;) {
    pollfd pfd{fd, events, 0};
    const int r = ::poll(&pfd, 1, deadline.RemainingMs());
    if (r > 0) {
      revents = pfd.revents;
      return PollResult::Ready;
    }
    if (r == 0) return PollResult::TimedOut;
    if (errno != EINTR) return PollResult::Failed;
    // With no time left the next poll(0) answers at once, so this ends.
  }
}

}  // namespace ombrix::linux_platform
