// The controllers of this machine on Linux: the hidraw backend, with udev's hot-plug events.
#include "cli/linux/hidraw_source.h"

#include <algorithm>

#include "cli/controllers/system_source.h"
#include "device/device_search.h"

namespace ombrix::cli {

void HidrawSource::StartWatching() {
  if (!m_monitor) m_monitor.emplace();
}

ChangeWait HidrawSource::WaitForChange(std::chrono::milliseconds bound) {
  if (!m_monitor || !m_monitor->IsOpen()) return ChangeWait::Failed;
  return m_monitor->WaitForChange(bound);
}

std::vector<std::string> HidrawSource::TakeDeniedBootLoaders() {
  std::vector<std::string> nodes;
  for (const OpenFailure& failure : m_backend.TakeOpenFailures()) {
    // Only a node that sysfs says is a boot loader's is the user's business here.
    if (failure.error != OpenError::PermissionDenied || !failure.ids || !kAnyBootLoader.Match(*failure.ids)) continue;
    if (std::find(nodes.begin(), nodes.end(), failure.path) == nodes.end()) nodes.push_back(failure.path);
  }
  return nodes;
}

std::unique_ptr<DeviceSource> MakeSystemSource() { return std::make_unique<HidrawSource>(); }

}  // namespace ombrix::cli
