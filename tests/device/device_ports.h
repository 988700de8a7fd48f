#pragma once
// The ports the device link and detection use, filled from a test's stand-ins.
#include "ports/ports.h"

namespace ombrix::testing {

inline Ports DevicePorts(HidBackend& hid, ImageFile& image, MessageSink& messages, DialogControls& controls,
                         Clock* clock = nullptr) {
  Ports ports;
  ports.hid = &hid;
  ports.imageFile = &image;
  ports.messages = &messages;
  ports.controls = &controls;
  ports.clock = clock;
  return ports;
}

}  // namespace ombrix::testing
