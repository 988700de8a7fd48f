#pragma once
// The device operations against the simulated controller on a virtual clock, with an image held
// in memory and recording stand-ins for the interface side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device_detection.h"
#include "device/device_ids.h"
#include "device/device_ports.h"
#include "firmware/memory_image_file.h"
#include "sim/sim_backend.h"
#include "sim/sim_controller.h"
#include "sim/virtual_clock.h"
#include "support/fake_ports.h"

namespace ombrix::testing {

// Detection with the update flag reachable, as the update procedure sets it.
class TestDevice : public DeviceDetection {
 public:
  using DeviceDetection::DeviceDetection;
  void SetUpdateRunning(bool running) { m_updateRunning = running; }
};

class SimDeviceTest : public ::testing::Test {
 protected:
  explicit SimDeviceTest(sim::SimConfig config = {}) : controller(clock, config), backend(clock) {}

  // Puts the controller on the usual bus and opens it as the pre-flight check would.
  DeviceHandle Attach() {
    backend.AddStandardBus(controller);
    DeviceHandle found = kNoDevice;
    device.m_hid.FindDevice(&found, kBootVendorId, controller.UsbProductId());
    EXPECT_NE(found, kNoDevice);
    opened = UniqueDevice(device.m_hid, found);
    return found;
  }

  static std::string BootPath(std::uint16_t productId, int instance, const char* marker = "mi_02") {
    return sim::SimBackend::DevicePath(kBootVendorId, productId, marker, instance);
  }

  sim::VirtualClock clock;
  sim::SimController controller;
  sim::SimBackend backend;
  MemoryImageFile image;
  RecordingMessages messages;
  FakeControls controls;
  Ports ports = DevicePorts(backend, image, messages, controls, &clock);  // after the stand-ins it points to
  TestDevice device{ports};
  UniqueDevice opened;  // closed before the backend goes
};

}  // namespace ombrix::testing
