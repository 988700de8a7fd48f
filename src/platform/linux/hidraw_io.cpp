#include "platform/linux/hidraw_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/poll_wait.h"

namespace ombrix::linux_platform {
namespace {

constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

IoStatus ReadHidrawReport(int fd, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
  if (fd < 0 || buffer.empty()) return IoStatus::Gone;
  const Deadline deadline(timeout);
  for (;;) {
    short revents = 0;
    switch (PollUntil(fd, POLLIN, deadline, revents)) {
      case PollResult::TimedOut: return IoStatus::TimedOut;
      case PollResult::Failed: return IoStatus::Gone;
      case PollResult::Ready: break;
    }
    // A report that is queued is delivered even when the device has just gone.
    if ((revents & POLLIN) == 0) {
      if (revents & kHangUp) return IoStatus::Gone;
      if (deadline.Passed()) return IoStatus::TimedOut;
      continue;
    }
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) return IoStatus::Done;
    if (n == 0) return IoStatus::Gone;
    if (errno != EAGAIN && errno != EINTR) return IoStatus::Gone;  // ENODEV, EIO, EBADF...
    // Someone else took the report (another reader of this descriptor) or a signal came:
    // wait on, but never past the bound even if poll keeps saying "readable".
    if (deadline.Passed()) return IoStatus::TimedOut;
  }
}

IoStatus WriteHidrawReport(int fd, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout) {
  if (fd < 0 || report.empty()) return IoStatus::Gone;
  const Deadline deadline(timeout);
  for (;;) {
    short revents = 0;
    switch (PollUntil(fd, POLLOUT, deadline, revents)) {
      case PollResult::TimedOut: return IoStatus::TimedOut;
      case PollResult::Failed: return IoStatus::Gone;
      case PollResult::Ready: break;
    }
    if (revents & kHangUp) return IoStatus::Gone;
    if ((revents & POLLOUT) == 0) {
      if (deadline.Passed()) return IoStatus::TimedOut;
      continue;
    }
    const ssize_t n = ::write(fd, report.data(), report.size());
    if (n >= 0) return static_cast<std::size_t>(n) == report.size() ? IoStatus::Done : IoStatus::Gone;
    if (errno == ETIMEDOUT) return IoStatus::TimedOut;
    if (errno != EAGAIN && errno != EINTR) return IoStatus::Gone;
    if (deadline.Passed()) return IoStatus::TimedOut;
  }
}

}  // namespace ombrix::linux_platform
