// Detection over the simulated bus: which product ids are probed, what it finds, which
// messages appear, and that no handle is left open.
#include <gtest/gtest.h>

#include <memory>

#include "device/sim_fixture.h"

namespace ombrix {
namespace {

using sim::SimConfig;

// Extends the simulated device with boot loaders that a test adds one at a time. Each is owned
// here and lent to the bus by reference, so a test can run the detection and then ask every
// controller how many product id requests reached it.
class DetectionTest : public testing::SimDeviceTest {
 protected:
  // A boot loader on the bus under `usbProductId` that answers `answer` to command 8, or
  // nothing at all.
  sim::SimController& AddBootLoader(std::uint16_t usbProductId, std::optional<std::uint16_t> answer) {
    SimConfig config;
    config.usbProductId = usbProductId;
    // The 0 for a silent boot loader is never sent, because the fault below holds back the answer.
    config.reportedProductId = answer.value_or(0);
    // The bus is given a reference to the controller, so each one lives behind its own pointer:
    // growing the vector moves the pointers and not the controllers.
    auto& added = *m_bootLoaders.emplace_back(std::make_unique<sim::SimController>(clock, config));
    if (!answer) added.AddFault({.kind = sim::FaultKind::NoAnswer, .times = -1});
    // The size is taken after the insertion, so the first path is loader-1/if2 and each later one
    // differs from those before it.
    backend.AddController(added, "loader-" + std::to_string(m_bootLoaders.size()) + "/if2");
    return added;
  }
  std::size_t PidRequests(const sim::SimController& bootLoader) const {
    return bootLoader.Sent(command_code::kGetDevicePid).size();
  }

  std::vector<std::unique_ptr<sim::SimController>> m_bootLoaders;
};

TEST_F(DetectionTest, ExpectedAnswerUnderTheFirstIdEnablesAndStops) {
  auto& first = AddBootLoader(0xC3A7, 0xC3BE);
  auto& second = AddBootLoader(0xC3B2, 0xC3BE);
  const Detection found = device.detection.Detect();
  EXPECT_TRUE(found.supported);
  EXPECT_EQ(found.usbProductId, 0xC3A7);
  EXPECT_EQ(PidRequests(first), 1U);
  EXPECT_EQ(PidRequests(second), 0U);
  EXPECT_EQ(backend.OpenHandleCount(), 0);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(DetectionTest, OtherAnswersCloseTheHandleAndProbeTheSecondId) {
  struct Case {
    const char* name;
    std::optional<std::uint16_t> firstAnswer, secondAnswer;  // nullopt: silent
    bool secondOnBus;
    bool enabled;
    std::size_t crcErrors;
  };
  const Case cases[] = {
      {"second answers as expected", 0x1234, 0xC3BE, true, true, 0},
      {"neither answers as expected", 0xC3A7, 0xC3B2, true, false, 0},
      {"only the first, with another answer", 0x1234, {}, false, false, 0},
      {"first silent, second answers", std::nullopt, 0xC3BE, true, true, 1},
      {"both silent", std::nullopt, std::nullopt, true, false, 2},
  };
  for (const auto& c : cases) {
    testing::RecordingMessages shown;
    testing::RecordingNotices told(shown, progress);
    sim::SimBackend bus(clock);
    testing::DeviceParts detection(bus, image, told);
    SimConfig config;
    config.reportedProductId = c.firstAnswer.value_or(0);
    sim::SimController first(clock, config);
    if (!c.firstAnswer) first.AddFault({.kind = sim::FaultKind::NoAnswer, .times = -1});
    config.usbProductId = 0xC3B2;
    config.location = "sim-2";
    config.reportedProductId = c.secondAnswer.value_or(0);
    sim::SimController second(clock, config);
    if (!c.secondAnswer) second.AddFault({.kind = sim::FaultKind::NoAnswer, .times = -1});
    bus.AddStandardBus(first);
    if (c.secondOnBus) bus.AddStandardBus(second);

    const Detection found = detection.detection.Detect();
    EXPECT_EQ(found.supported, c.enabled) << c.name;
    EXPECT_EQ(found.usbProductId, !c.enabled ? 0 : c.firstAnswer == 0xC3BE ? 0xC3A7 : 0xC3B2) << c.name;
    EXPECT_EQ(shown.Texts(), std::vector<std::string>(c.crcErrors, "crc error")) << c.name;
    // One request to a boot loader that answers; a silent one is asked three times.
    EXPECT_EQ(first.Sent(command_code::kGetDevicePid).size(), c.firstAnswer ? 1U : 3U) << c.name;
    const std::size_t secondRequests = !c.secondOnBus ? 0U : c.secondAnswer ? 1U : 3U;
    EXPECT_EQ(second.Sent(command_code::kGetDevicePid).size(), secondRequests) << c.name;
    EXPECT_EQ(bus.OpenHandleCount(), 0) << c.name;
  }
}

// The update's search passes over a boot loader under the second product id, asks it nothing,
// and says it saw it.
TEST_F(DetectionTest, TheSearchTellsOfABootLoaderUnderTheOtherProductId) {
  auto& other = AddBootLoader(0xC3B2, 0xC3BE);
  const DeviceSearch search = FindDevice(backend, kBootVendorId, g_bootProductIds[0]);
  EXPECT_FALSE(search.found);
  ASSERT_EQ(search.passedOver.size(), 1U);
  EXPECT_EQ(search.passedOver[0].ids, (UsbIds{kBootVendorId, 0xC3B2}));
  EXPECT_EQ(search.passedOver[0].path, "loader-1/if2");
  EXPECT_TRUE(other.Sent(command_code::kGetDevicePid).empty());
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

TEST_F(DetectionTest, NoBootLoaderFindsNothingWithoutAMessage) {
  backend.AddDecoy({.path = "usb-e7a3-0a11/if2", .interfaceNumber = kBootInterfaceNumber}, kBootVendorId, 0x0A11);
  EXPECT_FALSE(device.detection.Detect());
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

TEST_F(DetectionTest, ABootLoaderThatWouldNotOpenIsToldOnlyWhenNoneIsSupported) {
  AddBootLoader(0xC3A7, kExpectedProductIdAnswer);
  backend.FailOpen("loader-1/if2", {.kind = HidError::Kind::InUse, .systemCode = 32, .message = "in use"});
  const Detection refused = device.detection.Detect();
  EXPECT_FALSE(refused);
  // Searched under both product ids, and refused each time: the same interface, twice.
  ASSERT_EQ(refused.unopened.size(), 2U);
  EXPECT_EQ(refused.unopened[0].path, "loader-1/if2");
  EXPECT_EQ(refused.unopened[0].error.kind, HidError::Kind::InUse);
  EXPECT_TRUE(messages.Shown().empty());

  // A second, supported one is found: nothing to tell.
  AddBootLoader(0xC3A7, kExpectedProductIdAnswer);
  const Detection found = device.detection.Detect();
  EXPECT_TRUE(found);
  EXPECT_TRUE(found.unopened.empty());
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

}  // namespace
}  // namespace ombrix
