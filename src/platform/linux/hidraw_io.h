#pragma once
// Bounded report I/O on an open hidraw descriptor (opened non-blocking).
//
// What hidraw hands us. The boot loader numbers its reports (0x81 out, 2 in), so:
// - write(): byte 0 is the report id; the kernel sends the whole buffer, id included, as
//   report 0x81 (63 bytes after the id). One write() is one report.
// - read(): one input report per call, the report id first (2), then its 63 bytes: 64 bytes
//   in all, the same layout the reports have on Windows. A buffer shorter than the report
//   gets its first bytes only; the rest of that report is dropped by the kernel.
#include <chrono>
#include <cstdint>
#include <span>

#include "ports/hid_backend.h"

namespace ombrix::linux_platform {

// Reads one input report into `buffer`, waiting at most `timeout` for it.
// Done: a report arrived; its bytes are at the start of `buffer`, the rest is untouched.
// TimedOut: nothing arrived within the wait; nothing was read and nothing is written later.
// Gone: the device went away (POLLHUP/POLLERR with no report queued, a read of 0, ENODEV,
// EIO) or the descriptor is not usable; also for an empty `buffer`, which could only consume
// a report without delivering it.
// A signal (EINTR) resumes the wait with the time that is left. Reports that were queued
// before an unplug are still delivered; the next call then reports Gone.
IoStatus ReadHidrawReport(int fd, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);

// The most reports DiscardHidrawInput reads away in one call. The kernel keeps 64 per reader;
// a device that sends faster than we read must not hold us.
inline constexpr int kMaxDiscardedReports = 128;

// Reads away, without waiting, the input reports queued on the descriptor: until the node has
// none left (EAGAIN), it fails (device gone, descriptor unusable), or kMaxDiscardedReports
// were read. Returns how many reports were thrown away.
int DiscardHidrawInput(int fd);

// Writes one output report, waiting at most `timeout` for the node to take it.
// Done: the whole report went out. TimedOut: the node did not take it within the wait, or the
// kernel's own USB transfer timed out (ETIMEDOUT); the report was not sent and nothing stays
// in flight. Gone: the device went away, the descriptor is not usable, or only part of the
// report was written (a truncated report is a failure, never a success).
// hidraw's write() completes or fails before it returns, so a write never stays pending here.
// Note that on USB the kernel performs the transfer inside write(), bounded by its own
// timeout (5 s), which the descriptor's non-blocking mode does not shorten: a device that
// takes no reports holds the call that long. HidrawBackend::Write runs it on a thread of its
// own for that reason (write_thread.h).
IoStatus WriteHidrawReport(int fd, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout);

}  // namespace ombrix::linux_platform
