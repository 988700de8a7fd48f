// The advice for boot loader nodes this user may not open: the udev rule to install.
#include "cli/controllers/device_source.h"

#include "cli/translation/translate.h"

namespace ombrix::cli {

std::string AccessAdvice(const std::vector<std::string>& deniedNodes) {
  if (deniedNodes.empty()) return {};
  std::string advice;
  for (const std::string& node : deniedNodes)
    advice += FormatText(_("%s: permission denied (a controller in boot mode is there, but this user may not open it)\n"),
                         node.c_str());
  advice += _(
      "To give the logged-in user access, install the udev rule and re-plug the controller:\n"
      "  sudo install -m 644 packaging/70-ombrix-update.rules /etc/udev/rules.d/\n"
      "  sudo udevadm control --reload-rules\n"
      "(a package or 'cmake --install' puts it in lib/udev/rules.d), or run ombrix-update as root.");
  return advice;
}

}  // namespace ombrix::cli
