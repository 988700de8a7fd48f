// The controllers of this machine on Windows: the HID backend, with the device notifications.
#include "cli/win32/win32_source.h"

#include "cli/controllers/system_source.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {

void Win32Source::StartWatching() {
  if (!m_notifications) m_notifications.emplace();
}

ChangeWait Win32Source::WaitForChange(std::chrono::milliseconds bound) {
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
