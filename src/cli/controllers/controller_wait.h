#pragma once
// flash --wait: waiting for a controller in boot mode to be plugged in.
#include <chrono>

#include "cli/terminal/console.h"
#include "cli/controllers/device_source.h"
#include "device/device_search.h"

namespace ombrix::cli {

// Returns once the update's search finds a controller, or when `bound` has passed. Looks at
// once, then again at every device change the source reports; when the bound passes (or the
// source cannot report changes) it looks one last time. The source must be watching already.
// True when a controller is there.
bool WaitForController(DeviceSource& source, HidBackend& hid, Console& console, std::chrono::seconds bound);

}  // namespace ombrix::cli
