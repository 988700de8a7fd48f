#pragma once
// The controllers of this machine on Windows: the HID interfaces SetupAPI lists, with the
// system's device notifications for hot-plug.
#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "cli/controllers/device_source.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_hid_backend.h"

namespace ombrix::cli {

// The system's word that a HID interface arrived or left: a message-only window on a thread
// of its own, registered for the HID interface class with RegisterDeviceNotificationW. Each
// arrival or removal of any HID interface sets an event that the waiting thread takes.
class DeviceNotifications {
 public:
  // The window's class, for a test that plays the system and sends it WM_DEVICECHANGE.
  static constexpr wchar_t kWindowClass[] = L"OmbrixUpdateDeviceNotifications";
  // How long the start and the end of the window's thread may take at most.
  static constexpr std::chrono::milliseconds kThreadBound{5000};

  // Starts the thread and waits at most kThreadBound until its window is registered.
  DeviceNotifications();
  // Unregisters, destroys the window and ends the thread, waiting at most kThreadBound for
  // it (a thread that does not end by then is left to the process's end).
  ~DeviceNotifications();
  DeviceNotifications(const DeviceNotifications&) = delete;
  DeviceNotifications& operator=(const DeviceNotifications&) = delete;

  // True when the registration succeeded.
  bool IsOpen() const { return m_open; }

  // Waits at most `bound` for an arrival or removal (a word that came since the last wait
  // counts at once). Failed when not registered: no word ever comes.
  ChangeWait WaitForChange(std::chrono::milliseconds bound);

  // What the window's thread and its owner share (win32_source.cpp).
  struct Shared;

 private:
  std::shared_ptr<Shared> m_shared;  // also owned by the thread, which may outlive us
  std::thread m_thread;
  bool m_open = false;
};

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
