#pragma once
// The device operations over a scripted backend and an image held in memory.
#include <gtest/gtest.h>

#include "device/device_parts.h"
#include "device/scripted_backend.h"
#include "support/held_image.h"
#include "support/fake_ports.h"

namespace ombrix::testing {

class ScriptedDeviceTest : public ::testing::Test {
 protected:

  // The parameters of every report written, in order: (param2, length).
  std::vector<std::pair<std::uint32_t, std::uint16_t>> WrittenPieces() const {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> pieces;
    for (const auto& report : backend.written) pieces.emplace_back(GetLe32(&report[14]), GetLe16(&report[6]));
    return pieces;
  }

  ScriptedBackend backend;
  HeldImage image;
  RecordingMessages messages;
  RecordingProgress progress;
  RecordingNotices notices{messages, progress};  // failed commands' texts go with the boxes
  FakeControls controls;
  DeviceParts device{backend, image, notices};  // after the stand-ins it points to
  const HidDevice kDevice = backend.OpenScripted();  // the device every exchange goes to
};

}  // namespace ombrix::testing
