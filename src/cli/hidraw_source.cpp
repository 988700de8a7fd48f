#include "cli/hidraw_source.h"

#include <algorithm>

#include "cli/version_text.h"
#include "device/device_ids.h"

namespace ombrix::cli {
namespace {

// Our paths carry the ids as "vid_<vvvv>&pid_<pppp>" (see hidraw_enumeration.h).
bool IsBootLoaderPath(const std::string& path) {
  for (const std::uint16_t productId : g_bootProductIds) {
    const std::string ids = "vid_" + FormatId(kBootVendorId) + "&pid_" + FormatId(productId) + "&";
    if (path.find(ids) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

void HidrawSource::StartWatching() {
  if (!m_monitor) m_monitor.emplace();
}

ChangeWait HidrawSource::WaitForChange(std::chrono::milliseconds bound) {
  if (!m_monitor || !m_monitor->IsOpen()) return ChangeWait::Failed;
  switch (m_monitor->WaitForChange(bound)) {
    case HotplugMonitor::Wait::Changed:
      return ChangeWait::Changed;
    case HotplugMonitor::Wait::TimedOut:
      return ChangeWait::TimedOut;
    case HotplugMonitor::Wait::Failed:
      break;
  }
  return ChangeWait::Failed;
}

std::vector<std::string> HidrawSource::TakeDeniedBootLoaders() {
  std::vector<std::string> nodes;
  for (const OpenFailure& failure : m_backend.TakeOpenFailures()) {
    // The search opens every interface 2 it meets; another vendor's node that we may not open
    // is none of the user's business here.
    if (failure.error != OpenError::PermissionDenied || !IsBootLoaderPath(failure.path)) continue;
    const std::string node = failure.path.substr(0, failure.path.find('?'));
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  return nodes;
}

}  // namespace ombrix::cli
