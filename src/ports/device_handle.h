#pragma once
// A device handle: an open HID interface as the backend gives it out.
// On Windows it carries the HANDLE value; on Linux the file descriptor.
#include <cstdint>

namespace ombrix {

using DeviceHandle = std::intptr_t;

// The value that stands for "no device" everywhere a handle is passed or delivered.
inline constexpr DeviceHandle kNoDevice = -1;

}  // namespace ombrix
