#pragma once
// The controllers of this machine: hidraw nodes, with udev's events for hot-plug.
#include <optional>

#include "cli/controllers/device_source.h"
#include "platform/linux/hidraw_backend.h"
#include "platform/linux/hotplug_monitor.h"
#include "platform/linux/monotonic_clock.h"

namespace ombrix::cli {

class HidrawSource final : public DeviceSource {
 public:
  HidBackend& Hid() override { return m_backend; }
  Clock& Time() override { return m_clock; }
  void StartWatching() override;
  // Failed when the udev monitor could not be opened. Without a running udev daemon no event
  // ever comes, and every wait runs to its bound.
  ChangeWait WaitForChange(std::chrono::milliseconds bound) override;

 private:
  HidrawBackend m_backend;
  MonotonicClock m_clock;
  std::optional<HotplugMonitor> m_monitor;
};

}  // namespace ombrix::cli
