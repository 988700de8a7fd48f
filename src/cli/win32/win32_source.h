#pragma once
// The controllers of this machine on Windows: the HID interfaces SetupAPI lists, with the
// system's device notifications for hot-plug.
#include <optional>

#include "cli/controllers/device_source.h"
#include "cli/win32/device_notifications.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_hid_backend.h"

namespace ombrix::cli {

class Win32Source final : public DeviceSource {
 public:
  HidBackend& Hid() override { return m_backend; }
  Clock& Time() override { return m_clock; }
  void StartWatching() override;
  // Failed when the notifications could not be registered.
  ChangeWait WaitForChange(std::chrono::milliseconds bound) override;

 private:
  Win32HidBackend m_backend;
  Win32Clock m_clock;
  std::optional<DeviceNotifications> m_notifications;
};

}  // namespace ombrix::cli
