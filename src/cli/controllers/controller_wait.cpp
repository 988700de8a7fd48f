// flash --wait: waiting, within a bound, until a controller in boot mode is attached.
#include "cli/controllers/controller_wait.h"

#include "cli/translation/translate.h"
#include "device/device_ids.h"

namespace ombrix::cli {
namespace {

// A controller in boot mode is there, or one that cannot be opened: waiting longer does not
// change that (udev tells of a node once its rules have set who may open it), and the update
// says why it cannot open it.
bool ControllerPresent(HidBackend& hid) {
  const DeviceSearch search = FindDevice(hid, kBootVendorId, g_bootProductIds[0]);  // closed again at once
  return search.found.has_value() || !search.unopened.empty();
}

}  // namespace

bool WaitForController(DeviceSource& source, HidBackend& hid, Console& console, std::chrono::seconds bound) {
  if (ControllerPresent(hid)) return true;
  console.Out(FormatText(_("Waiting up to %lld s for a controller in boot mode to be plugged in..."),
                         static_cast<long long>(bound.count())));
  Clock& clock = source.Time();
  const std::chrono::milliseconds deadline = clock.Now() + bound;
  for (;;) {
    const std::chrono::milliseconds now = clock.Now();
    if (now >= deadline) return ControllerPresent(hid);
    switch (source.WaitForChange(deadline - now)) {
      case ChangeWait::Changed:
        if (ControllerPresent(hid)) return true;
        break;  // another device, or the controller left again: wait on
      case ChangeWait::TimedOut:
        // Without a udev daemon no event ever comes: look once more at the end.
        return ControllerPresent(hid);
      case ChangeWait::Failed:
        console.Err(_("Cannot watch for devices being plugged in (no udev monitor); not waiting."));
        return ControllerPresent(hid);
    }
  }
}

}  // namespace ombrix::cli
