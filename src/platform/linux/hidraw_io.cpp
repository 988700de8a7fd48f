// One report written to or read from a hidraw descriptor within a bound, and stale input dropped.
#include "platform/linux/hidraw_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/linux/poll_wait.h"

namespace ombrix::linux_platform {
namespace {

// Waits until `events` is ready on `fd` and runs `attempt`, which gives the status or nullopt
// to wait on (EAGAIN, EINTR); all of it within `timeout`. When the descriptor is ready the
// attempt runs even if the device has hung up as well: a report queued before an unplug is
// still delivered, and a write to a gone device fails by itself.
template <typename Attempt>
IoStatus WhenReady(int fd, short events, std::chrono::milliseconds timeout, Attempt attempt) {
  const Deadline deadline(timeout);
  for (;;) {
    short revents = 0;
    switch (PollUntil(fd, events, deadline, revents)) {
      case PollResult::TimedOut: return IoStatus::TimedOut;
      case PollResult::Failed: return IoStatus::Gone;
      case PollResult::Ready: break;
    }
    if (revents & events) {
      if (const std::optional<IoStatus> status = attempt()) return *status;
    } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
      return IoStatus::Gone;
    }
    // Nothing done yet: wait on, but never past the bound even if poll keeps saying "ready".
    if (deadline.Passed()) return IoStatus::TimedOut;
  }
}

}  // namespace

IoStatus ReadHidrawReport(int fd, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
  if (fd < 0 || buffer.empty()) return IoStatus::Gone;
  return WhenReady(fd, POLLIN, timeout, [&]() -> std::optional<IoStatus> {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) return IoStatus::Done;
    if (n == 0) return IoStatus::Gone;
    // EAGAIN: another reader of this descriptor took the report first. EINTR: a signal.
    if (errno == EAGAIN || errno == EINTR) return std::nullopt;
    return IoStatus::Gone;  // ENODEV, EIO, EBADF...
  });
}

int DiscardHidrawInput(int fd) {
  if (fd < 0) return 0;
  // Large enough for any report, so each read() takes exactly one whole report away.
  std::uint8_t report[4096];
  int discarded = 0;
  // EINTR counts as a step too, so a stream of signals cannot hold us here either.
  for (int step = 0; step < kMaxDiscardedReports; ++step) {
    const ssize_t n = ::read(fd, report, sizeof report);
    if (n > 0) {
      ++discarded;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EAGAIN: nothing left; 0 or another error: the device is gone or unusable
    }
  }
  return discarded;
}

IoStatus WriteHidrawReport(int fd, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout) {
  if (fd < 0 || report.empty()) return IoStatus::Gone;
  return WhenReady(fd, POLLOUT, timeout, [&]() -> std::optional<IoStatus> {
    const ssize_t n = ::write(fd, report.data(), report.size());
    // A part of a report is no report: the device would take a truncated command.
    if (n >= 0) return static_cast<std::size_t>(n) == report.size() ? IoStatus::Done : IoStatus::Gone;
    if (errno == ETIMEDOUT) return IoStatus::TimedOut;  // the USB transfer timed out in the kernel
    if (errno == EAGAIN || errno == EINTR) return std::nullopt;
    return IoStatus::Gone;  // ENODEV, EIO, EPIPE, EBADF...
  });
}

}  // namespace ombrix::linux_platform
