// The controllers of this machine on Windows: the HID backend, with the device notifications.
#include "cli/win32/win32_source.h"

#include "cli/controllers/system_source.h"

namespace ombrix::cli {

void Win32Source::StartWatching() {
  if (!m_notifications) m_notifications.emplace();
}

ChangeWait Win32Source::WaitForChange(std::chrono::milliseconds bound) {
  return m_notifications ? m_notifications->WaitForChange(bound) : ChangeWait::Failed;
}

std::unique_ptr<DeviceSource> MakeSystemSource() { return std::make_unique<Win32Source>(); }

}  // namespace ombrix::cli
