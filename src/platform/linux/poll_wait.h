#pragma once
// Bounded waits on one descriptor with poll(), resumed after signals with the time left.
#include <chrono>

namespace ombrix::linux_platform {

// The end of one bounded wait. The time left is rounded up to whole milliseconds, so a wait
// never ends before its bound; a negative bound counts as zero.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds bound);
  bool Passed() const;
  int RemainingMs() const;  // 0 .. INT_MAX

 private:
  std::chrono::steady_clock::time_point m_end;
};

enum class PollResult {
  Ready,     // poll reported something; `revents` says what
  TimedOut,  // the deadline passed with nothing to report
  Failed,    // poll itself failed (not EINTR)
};

// Waits for `events` on `fd` until `deadline`; a signal (EINTR) resumes the wait with the time
// that is left.
PollResult PollUntil(int fd, short events, const Deadline& deadline, short& revents);

}  // namespace ombrix::linux_platform
