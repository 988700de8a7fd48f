#pragma once
// The worker's input, built once when its thread starts.
#include <cstdint>
#include <string>

#include "firmware/firmware_header.h"
#include "ports/device_handle.h"

namespace ombrix {

struct UpdateJob {
  DeviceHandle device = kNoDevice;  // the controller in boot-loader mode; the worker owns it
  FirmwareHeader header{};          // a whole copy of the dialog's m_header
  std::uint32_t deviceVersion = 0;  // the version the pre-flight read (m_deviceVersion); only reported
  // Where the controller is plugged in, as the backend's list names it. After the restart only
  // a controller at this location is taken for it. Empty (the backend knows no locations):
  // the first controller found is, as the dialog has always done.
  std::string location{};
};

}  // namespace ombrix
