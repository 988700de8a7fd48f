#pragma once
// The device layer's components, wired as a front end wires them, over a test's stand-ins.
#include "device/device_detection.h"
#include "device/device_link.h"
#include "device/flash_commands.h"
#include "firmware/firmware_image.h"
#include "support/held_image.h"

namespace ombrix::testing {

struct DeviceParts {
  // `held` is the image the commands serve their regions from; it must outlive the parts.
  DeviceParts(HidBackend& hid, const HeldImage& held, DeviceNotices& notices)
      : link(hid, notices), image(held.bytes), commands(link, image), detection(link) {}

  DeviceLink link;
  FirmwareImage image;
  FlashCommands commands;
  DeviceDetection detection;
};

}  // namespace ombrix::testing
