#pragma once
// A HID backend in front of another that holds each answer back until `latency` has passed on
// the real clock since the calling thread's last write: a device that takes that long to
// answer every request, timed finer than the millisecond clock of the simulation can.
//
// Every worker talks to its own controller from its own thread, so the time of the last write
// is kept per thread and the workers share nothing here.
#include <chrono>
#include <thread>

#include "support/forwarding_backend.h"

namespace ombrix::bench {

class AnswerLatency final : public testing::ForwardingBackend {
 public:
  AnswerLatency(HidBackend& inner, std::chrono::microseconds latency) : ForwardingBackend(inner), m_latency(latency) {}

 protected:
  IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override {
    t_lastWrite = std::chrono::steady_clock::now();
    return ForwardingBackend::Write(device, report, timeout, pending);
  }

  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    std::this_thread::sleep_until(t_lastWrite + m_latency);
    return ForwardingBackend::Read(device, buffer, timeout);
  }

 private:
  static inline thread_local std::chrono::steady_clock::time_point t_lastWrite{};
  const std::chrono::microseconds m_latency;
};

}  // namespace ombrix::bench
