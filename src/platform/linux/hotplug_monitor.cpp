// Waiting, within a bound, for udev to announce that a hidraw node came or went.
#include "platform/linux/hotplug_monitor.h"

#include <libudev.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/poll_wait.h"

namespace ombrix {

HotplugMonitor::HotplugMonitor() : m_udev(udev_new()) {
  if (!m_udev) return;
  linux_platform::UdevMonitorPtr monitor(udev_monitor_new_from_netlink(m_udev.get(), "udev"));
  if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0) {
    return;
  }
  m_monitor = std::move(monitor);
}

int HotplugMonitor::Fd() const { return m_monitor ? udev_monitor_get_fd(m_monitor.get()) : -1; }

bool HotplugMonitor::TakeChanges() {
  if (!m_monitor) return false;
  bool changed = false;
  for (int i = 0; i < kMaxEventsPerTake; ++i) {
    // The socket is non-blocking: no event queued gives nullptr with EAGAIN.
    errno = 0;
    const linux_platform::UdevDevicePtr device(udev_monitor_receive_device(m_monitor.get()));
    if (!device) {
      // The kernel drops events when the socket's buffer is full; we cannot know which, so
      // the set of devices must be looked at again.
      if (errno == ENOBUFS) changed = true;
      break;
    }
    const char* action = udev_device_get_action(device.get());
    if (action != nullptr && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)) {
      changed = true;
    }
  }
  return changed;
}

ChangeWait HotplugMonitor::WaitForChange(std::chrono::milliseconds bound) {
  const int fd = Fd();
  if (fd < 0) return ChangeWait::Failed;
  const linux_platform::Deadline deadline(bound);
  for (;;) {
    short revents = 0;
    switch (linux_platform::PollUntil(fd, POLLIN, deadline, revents)) {
      case linux_platform::PollResult::TimedOut: return ChangeWait::TimedOut;
      case linux_platform::PollResult::Failed: return ChangeWait::Failed;
      case linux_platform::PollResult::Ready: break;
    }
    if (revents & POLLIN) {
      if (TakeChanges()) return ChangeWait::Changed;
    } else if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
      return ChangeWait::Failed;
    }
    // Only events we pass over: wait on, but not past the bound.
    if (deadline.Passed()) return ChangeWait::TimedOut;
  }
}

}  // namespace ombrix
