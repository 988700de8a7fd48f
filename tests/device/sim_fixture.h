#pragma once
// The device operations against the simulated controller on a virtual clock, with an image held
// in memory and recording stand-ins for the interface side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device_ids.h"
#include "device/device_parts.h"
#include "support/held_image.h"
#include "sim/sim_backend.h"
#include "sim/sim_controller.h"
#include "sim/virtual_clock.h"
#include "support/fake_ports.h"

namespace ombrix::testing {

class SimDeviceTest : public ::testing::Test {
 protected:
  explicit SimDeviceTest(sim::SimConfig config = {}) : controller(clock, config), backend(clock) {}

  // Puts the controller on the usual bus and opens it as the pre-flight check would.
  DeviceHandle Attach() {
    backend.AddStandardBus(controller);
    DeviceHandle found = kNoDevice;
    device.link.m_hid.FindDevice(&found, kBootVendorId, controller.UsbProductId());
    EXPECT_NE(found, kNoDevice);
    opened = UniqueDevice(device.link.m_hid, found);
    return found;
  }

  sim::VirtualClock clock;
  sim::SimController controller;
  sim::SimBackend backend;
  HeldImage image;
  RecordingMessages messages;
  RecordingProgress progress;
  RecordingNotices notices{messages, progress};  // failed commands' texts go with the boxes
  FakeControls controls;
  DeviceParts device{backend, image, notices, controls};  // after the stand-ins it points to
  UniqueDevice opened;  // closed before the backend goes
};

}  // namespace ombrix::testing
