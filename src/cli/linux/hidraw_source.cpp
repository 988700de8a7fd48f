// The controllers of this machine on Linux: the hidraw backend, with udev's hot-plug events.
#include "cli/linux/hidraw_source.h"

#include "cli/controllers/system_source.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {

// A repeated call keeps the monitor already there; replacing it would close the one a caller may
// be relying on.
void HidrawSource::StartWatching() {
  if (!m_monitor) m_monitor.emplace();
}

ChangeWait HidrawSource::WaitForChange(std::chrono::milliseconds bound) {
  // Fails at once, without waiting out the bound, when StartWatching has not run or the monitor
  // did not open, so a caller that loops on this must pace itself.
  if (!m_monitor || !m_monitor->IsOpen()) return ChangeWait::Failed;
  return m_monitor->WaitForChange(bound);
}

// The line brings its own newline, while AccessDeniedAdvice ends without one. A translation must
// keep the single %s that takes the path.
std::string AccessDeniedLine(const std::string& path) {
  return FormatText(_("%s: permission denied (a controller in boot mode is there, but this user may not open it)\n"),
                    path.c_str());
}

std::string AccessDeniedAdvice() {
  return _(
      "To give the logged-in user access, install the udev rule and re-plug the controller:\n"
      "  sudo install -m 644 packaging/70-ombrix-update.rules /etc/udev/rules.d/\n"
      "  sudo udevadm control --reload-rules\n"
      "(a package or 'cmake --install' puts it in lib/udev/rules.d), or run ombrix-update as root.");
}

// The source starts without a monitor: StartWatching must come before the first WaitForChange.
std::unique_ptr<DeviceSource> MakeSystemSource() { return std::make_unique<HidrawSource>(); }

}  // namespace ombrix::cli
