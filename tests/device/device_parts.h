#pragma once
// The device layer's components, wired as a front end wires them, over a test's stand-ins.
#include <filesystem>

#include "device/device_detection.h"
#include "device/device_link.h"
#include "device/flash_commands.h"
#include "firmware/firmware_image.h"

namespace ombrix::testing {

struct DeviceParts {
  DeviceParts(HidBackend& hid, ImageFile& imageFile, DeviceNotices& notices, DialogControls& controls)
      : link(hid, notices), image(imageFile, firmwarePath), commands(link, image), detection(link, controls) {}

  std::filesystem::path firmwarePath;
  DeviceLink link;
  FirmwareImage image;
  FlashCommands commands;
  DeviceDetection detection;
};

}  // namespace ombrix::testing
