#pragma once
// The controllers of this machine, as its system reaches them (cli/linux/hidraw_source.h on
// Linux, cli/win32/win32_source.h on Windows).
#include <memory>

#include "cli/controllers/device_source.h"

namespace ombrix::cli {

std::unique_ptr<DeviceSource> MakeSystemSource();

}  // namespace ombrix::cli
