// The controllers of this machine on Windows: the HID backend, with HID arrivals and removals
// from a message-only window on a thread of its own.
#include "cli/win32/win32_source.h"

#include <dbt.h>
extern "C" {
#include <hidsdi.h>
}

#include <atomic>

#include "cli/controllers/system_source.h"
#include "cli/translation/translate.h"
#include "platform/win32/unique_handle.h"

namespace ombrix::cli {

// DeviceNotifications: the system's word of arrivals and removals.

struct DeviceNotifications::Shared {
  UniqueHandle changed{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // auto-reset: one wait takes it
  UniqueHandle ready{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};     // the thread's start is over
  UniqueHandle ended{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};     // the thread is about to return
  std::atomic<HWND> window{nullptr};
  std::atomic<bool> registered{false};
  std::atomic<bool> stop{false};
};

namespace {

constexpr UINT kStopMessage = WM_APP + 1;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
    const auto changed = reinterpret_cast<HANDLE>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (changed != nullptr) ::SetEvent(changed);
    return TRUE;
  }
  if (message == kStopMessage) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

DWORD BoundMs(std::chrono::milliseconds bound) {
  if (bound.count() <= 0) return 0;
  return bound.count() >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(bound.count());
}

// The window's thread: registers, then dispatches until told to stop.
void Run(const std::shared_ptr<DeviceNotifications::Shared>& shared, ATOM windowClass) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  HWND window = windowClass == 0 ? nullptr
                                 : ::CreateWindowExW(0, DeviceNotifications::kWindowClass, L"", 0, 0, 0, 0, 0,
                                                     HWND_MESSAGE, nullptr, instance, nullptr);
  HDEVNOTIFY registration = nullptr;
  if (window != nullptr) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shared->changed.Get()));
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    ::HidD_GetHidGuid(&filter.dbcc_classguid);
    registration = ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  }
  shared->window = window;
  shared->registered = registration != nullptr;
  ::SetEvent(shared->ready.Get());
  // The owner sets `stop` before it looks at `window`: either we see it here, or it posts the
  // stop message to a window whose loop runs.
  if (registration != nullptr && !shared->stop) {
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  }
  if (registration != nullptr) ::UnregisterDeviceNotification(registration);
  if (window != nullptr) ::DestroyWindow(window);
  ::SetEvent(shared->ended.Get());
}

ATOM RegisterWindowClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = DeviceNotifications::kWindowClass;
  const ATOM atom = ::RegisterClassExW(&windowClass);
  // A second watcher in the same process finds the class there already.
  if (atom == 0 && ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return 1;
  return atom;
}

}  // namespace

DeviceNotifications::DeviceNotifications() : m_shared(std::make_shared<Shared>()) {
  if (!m_shared->changed.Valid() || !m_shared->ready.Valid() || !m_shared->ended.Valid()) return;
  m_thread = std::thread(Run, m_shared, RegisterWindowClass());
  m_open = ::WaitForSingleObject(m_shared->ready.Get(), BoundMs(kThreadBound)) == WAIT_OBJECT_0 &&
           m_shared->registered;
}

DeviceNotifications::~DeviceNotifications() {
  if (!m_thread.joinable()) return;
  m_shared->stop = true;
  if (::WaitForSingleObject(m_shared->ready.Get(), BoundMs(kThreadBound)) == WAIT_OBJECT_0) {
    if (HWND window = m_shared->window) ::PostMessageW(window, kStopMessage, 0, 0);
    if (::WaitForSingleObject(m_shared->ended.Get(), BoundMs(kThreadBound)) == WAIT_OBJECT_0) {
      m_thread.join();
      return;
    }
  }
  m_thread.detach();  // it holds its own share of what it uses
}

ChangeWait DeviceNotifications::WaitForChange(std::chrono::milliseconds bound) {
  if (!m_open) return ChangeWait::Failed;
  switch (::WaitForSingleObject(m_shared->changed.Get(), BoundMs(bound))) {
    case WAIT_OBJECT_0:
      return ChangeWait::Changed;
    case WAIT_TIMEOUT:
      return ChangeWait::TimedOut;
    default:
      return ChangeWait::Failed;
  }
}

void Win32Source::StartWatching() {
  if (!m_notifications) m_notifications.emplace();
}

ChangeWait Win32Source::WaitForChange(std::chrono::milliseconds bound) {
  // Before StartWatching this returns Failed at once, without waiting out `bound`.
  return m_notifications ? m_notifications->WaitForChange(bound) : ChangeWait::Failed;
}

// Windows lets every user open a boot loader's HID interface; it refuses one that another
// program opened with no sharing for reading and writing, or that a policy of the machine
// closes.
std::string AccessDeniedLine(const std::string& path) {
  return FormatText(_("%s: access denied (a controller in boot mode is there, but Windows does not let this program "
                      "open it)\n"),
                    path.c_str());
}

std::string AccessDeniedAdvice() {
  return _("Another program may have the controller open for itself, or a policy of this computer closes it: close "
           "the programs that may use it, re-plug the controller and try again.");
}

std::unique_ptr<DeviceSource> MakeSystemSource() { return std::make_unique<Win32Source>(); }

}  // namespace ombrix::cli
