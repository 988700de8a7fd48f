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
  const HidDevice& Attach() {
    backend.AddStandardBus(controller);
    std::optional<FoundDevice> found = device.link.FindDevice(kBootVendorId, controller.UsbProductId()).found;
    EXPECT_TRUE(found);
    if (found) opened = std::move(found->device);
    return opened;
  }

  sim::VirtualClock clock;
  sim::SimController controller;
  sim::SimBackend backend;
  HeldImage image;
  RecordingMessages messages;
  RecordingProgress progress;
  RecordingNotices notices{messages, progress};  // failed commands' texts go with the boxes
  FakeControls controls;
  DeviceParts device{backend, image, notices};  // after the stand-ins it points to
  HidDevice opened;  // closed before the backend goes
};

}  // namespace ombrix::testing
