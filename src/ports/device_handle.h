#pragma once
// A backend's token for an open HID interface (the HANDLE value on Windows, the file descriptor
// on Linux). Only a HidBackend and the HidDevice that holds it ever see one.
#include <cstdint>

namespace ombrix {

using DeviceHandle = std::intptr_t;

// The token no open interface has.
inline constexpr DeviceHandle kNoDevice = -1;

}  // namespace ombrix
