#pragma once
// Hot-plug on Linux: udev's netlink events for the hidraw subsystem. This is what feeds the
// detection that WM_DEVICECHANGE feeds on Windows:
//
//     HotplugMonitor monitor;                       // before the first detection, so no
//     session.DetectDevice();                       // arrival falls between the two
//     while (...) {
//       if (monitor.WaitForChange(bound) == ChangeWait::Changed)
//         session.DetectDevice();
//     }
//
// We listen to udev's events, not the kernel's: udev sends its event once it has made the
// node and applied its rules (permissions included), so a node announced is one we can open.
// On a system without a running udev daemon no event ever comes; WaitForChange then just
// reaches its bound.
#include <chrono>

#include "platform/linux/udev_handles.h"
#include "ports/change_wait.h"

namespace ombrix {

class HotplugMonitor {
 public:
  // Starts listening at once; IsOpen() tells whether that worked.
  HotplugMonitor();
  HotplugMonitor(HotplugMonitor&&) noexcept = default;
  HotplugMonitor& operator=(HotplugMonitor&&) noexcept = default;
  HotplugMonitor(const HotplugMonitor&) = delete;
  HotplugMonitor& operator=(const HotplugMonitor&) = delete;
  ~HotplugMonitor() = default;

  bool IsOpen() const { return m_monitor != nullptr; }

  // The socket to add to a poll() set (POLLIN: events are waiting; then call TakeChanges).
  // -1 when not open. Owned by the monitor: do not close it.
  int Fd() const;

  // Waits at most `bound` for a hidraw node to be added or removed; other events ("change",
  // "bind") are read and passed over. After the first add or remove, takes the events that are
  // already queued too, so one plug-in of a device with several nodes counts as one change.
  ChangeWait WaitForChange(std::chrono::milliseconds bound);

  // Takes the events queued now without waiting. True when one of them was an add or remove,
  // or when the socket overflowed and events were lost.
  bool TakeChanges();

 private:
  // Events taken in one go; a burst beyond this stays queued for the next call.
  static constexpr int kMaxEventsPerTake = 256;

  linux_platform::UdevPtr m_udev;
  linux_platform::UdevMonitorPtr m_monitor;
};

}  // namespace ombrix
