// The interface search over the simulated bus: which interfaces are examined and opened, which
// one wins, and that nothing opened stays open unless it is delivered.
#include <gtest/gtest.h>

#include "device/sim_fixture.h"

namespace ombrix {
namespace {

class FindDeviceTest : public testing::SimDeviceTest {
 protected:
  // The search under the boot vendor id; the device found, if any, is kept in `opened`.
  bool Find(std::uint16_t productId = 0xC3A7) {
    std::optional<FoundDevice> found = device.link.FindDevice(kBootVendorId, productId).found;
    opened = found ? std::move(found->device) : HidDevice();
    return found.has_value();
  }
  // The standard bus's interface 2 of another vendor, under the boot product id.
  static std::string OtherVendorPath() { return "usb-1209-c3a7/if2"; }
  std::string ControllerPath() const { return sim::SimBackend::BootLoaderPath(controller); }
  std::uint32_t LastExamined() const { return *backend.ExaminedIndices().rbegin(); }
};

TEST_F(FindDeviceTest, StandardBusOpensOnlyInterfaceTwoAndDeliversTheController) {
  backend.AddStandardBus(controller);
  ASSERT_TRUE(Find());
  // The other vendor's interface 2 is opened, read and closed; interface 0 and the interface
  // without a number never.
  EXPECT_EQ(backend.OpenedPaths(), (std::vector<std::string>{OtherVendorPath(), ControllerPath()}));
  EXPECT_EQ(backend.OpenHandleCount(), 1);
  EXPECT_EQ(LastExamined(), 4U);  // the match ends the search
  EXPECT_EQ(device.link.GetDevicePid(opened).productId, kExpectedProductIdAnswer);
  opened.Close();
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

TEST_F(FindDeviceTest, NoMatchTriesAll128IndicesAndLeavesNothingOpen) {
  backend.AddStandardBus(controller);
  EXPECT_FALSE(Find(0xC3B2));
  EXPECT_FALSE(opened);
  EXPECT_EQ(backend.ExaminedIndices().size(), kMaxInterfaceIndex);
  EXPECT_EQ(LastExamined(), kMaxInterfaceIndex - 1);
  EXPECT_EQ(backend.OpenedPaths().size(), 2U);
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

TEST_F(FindDeviceTest, InterfaceAtIndex128IsNeverExamined) {
  for (int i = 0; i < 128; ++i)
    backend.AddDecoy({.path = "usb-" + std::to_string(i) + "/if0", .interfaceNumber = 0}, kBootVendorId, 0x0A11);
  backend.AddController(controller, ControllerPath());
  EXPECT_FALSE(Find());
  EXPECT_EQ(LastExamined(), 127U);
  EXPECT_TRUE(backend.OpenedPaths().empty());
}

TEST_F(FindDeviceTest, WhatTheListTellsRulesOutButTheOpenInterfaceDecides) {
  constexpr UsbIds kBoot{kBootVendorId, 0xC3A7};
  struct Case {
    const char* name;
    std::optional<std::uint8_t> interfaceNumber;
    std::optional<bool> bootReports;  // what the list tells of its reports (WebHID)
    std::optional<UsbIds> listedIds;  // what the list tells before opening
    UsbIds openIds;                   // what the open interface tells
    bool opened;
    bool taken;
  };
  const Case cases[] = {
      {"interface 2, ids unknown until opened", 2, {}, std::nullopt, kBoot, true, true},
      {"interface 2, the list knows the same ids", 2, {}, kBoot, kBoot, true, true},
      {"interface 0", 0, {}, std::nullopt, kBoot, false, false},
      {"interface 3", 3, {}, kBoot, kBoot, false, false},
      {"no interface number (not on USB)", std::nullopt, {}, kBoot, kBoot, false, false},
      {"no number, its reports are the boot loader's", std::nullopt, true, kBoot, kBoot, true, true},
      {"no number, other reports", std::nullopt, false, kBoot, kBoot, false, false},
      {"the number is known and not 2, whatever the reports", 0, true, kBoot, kBoot, false, false},
      {"the list knows another vendor", 2, {}, UsbIds{0x1209, 0xC3A7}, kBoot, false, false},
      {"the list knows another product", 2, {}, UsbIds{kBootVendorId, 0xC3B2}, kBoot, false, false},
      {"the list says boot ids, the open interface does not", 2, {}, kBoot, UsbIds{0x1209, 0xC3A7}, true, false},
      {"ids unknown until opened, and another vendor's", 2, {}, std::nullopt, UsbIds{0x1209, 0xC3A7}, true, false},
  };
  for (const Case& c : cases) {
    sim::SimBackend bus(clock);
    bus.AddDecoy({.path = "usb-1/if",
                  .interfaceNumber = c.interfaceNumber,
                  .ids = c.listedIds,
                  .location = {},
                  .carriesBootReports = c.bootReports},
                 c.openIds.vendorId, c.openIds.productId);
    std::optional<FoundDevice> found = FindDevice(bus, kBootVendorId, 0xC3A7).found;
    EXPECT_EQ(found.has_value(), c.taken) << c.name;
    EXPECT_EQ(bus.OpenedPaths().size(), c.opened ? 1U : 0U) << c.name;
    found.reset();
    EXPECT_EQ(bus.OpenHandleCount(), 0) << c.name;
  }
}

TEST_F(FindDeviceTest, ListFaults) {
  struct Case {
    const char* name;
    std::function<void(sim::SimBackend&)> fault;
    bool found;
    std::uint32_t lastExamined;
  };
  // The standard bus puts the controller at index 4.
  const Case cases[] = {
      {"detail read fails before the controller: the search ends", [](auto& b) { b.FailDetailAt(2); }, false, 2},
      {"detail read fails after it: never reached", [](auto& b) { b.FailDetailAt(5); }, true, 4},
      {"allocation fails before it: skipped", [](auto& b) { b.FailAllocationAt(3); }, true, 4},
      {"allocation fails at it: skipped", [](auto& b) { b.FailAllocationAt(4); }, false, 127},
      {"the other vendor's interface cannot be opened",
       [](auto& b) { b.FailOpen(OtherVendorPath()); }, true, 4},
  };
  for (const auto& c : cases) {
    sim::SimBackend bus(clock);
    bus.AddStandardBus(controller);
    c.fault(bus);
    std::optional<FoundDevice> found = FindDevice(bus, kBootVendorId, 0xC3A7).found;
    EXPECT_EQ(found.has_value(), c.found) << c.name;
    EXPECT_EQ(found && found->device.IsOpen(), c.found) << c.name;
    EXPECT_EQ(*bus.ExaminedIndices().rbegin(), c.lastExamined) << c.name;
    found.reset();
    EXPECT_EQ(bus.OpenHandleCount(), 0) << c.name;
  }
}

TEST_F(FindDeviceTest, InterfacesThatDidNotOpenAreReturnedBesideWhatWasFound) {
  const HidError denied{.kind = HidError::Kind::AccessDenied, .systemCode = 5, .message = "Access is denied."};
  const HidError held{.kind = HidError::Kind::InUse, .systemCode = 32, .message = "in use"};
  HidError heldOtherVendor = held;
  heldOtherVendor.ids = UsbIds{0x1209, 0xC3A7};
  struct Case {
    const char* name;
    std::string refusedPath;
    HidError refusal;
    bool found;
    std::vector<HidError::Kind> unopened;  // each at refusedPath
  };
  const Case cases[] = {
      {"the controller refused: nothing found, and why", ControllerPath(), denied, false, {HidError::Kind::AccessDenied}},
      {"the controller gone since the list: nothing to tell", ControllerPath(), {.kind = HidError::Kind::NotFound},
       false, {}},
      {"an interface of unknown ids held: told beside the controller found", OtherVendorPath(), held, true,
       {HidError::Kind::InUse}},
      {"held, but the failed open tells another vendor's ids", OtherVendorPath(), heldOtherVendor, true, {}},
  };
  for (const Case& c : cases) {
    sim::SimBackend bus(clock);
    bus.AddStandardBus(controller);
    bus.FailOpen(c.refusedPath, c.refusal);
    const DeviceSearch search = FindDevice(bus, kBootVendorId, 0xC3A7);
    EXPECT_EQ(search.found.has_value(), c.found) << c.name;
    std::vector<HidError::Kind> kinds;
    for (const UnopenedInterface& unopened : search.unopened) {
      kinds.push_back(unopened.error.kind);
      EXPECT_EQ(unopened.path, c.refusedPath) << c.name;
      EXPECT_EQ(unopened.error.systemCode, c.refusal.systemCode) << c.name;
      EXPECT_EQ(unopened.error.message, c.refusal.message) << c.name;
    }
    EXPECT_EQ(kinds, c.unopened) << c.name;
  }
  // An interface the choice rules out is neither opened nor told about.
  backend.AddStandardBus(controller);
  backend.FailOpen(ControllerPath(), denied);
  const DeviceSearch elsewhere = device.link.FindDevice(kBootVendorId, 0xC3A7, {.location = "sim-9", .path = {}});
  EXPECT_TRUE(elsewhere.unopened.empty());
  EXPECT_TRUE(backend.OpenedPaths().empty());
  // The location the list gives goes with it.
  const DeviceSearch here = device.link.FindDevice(kBootVendorId, 0xC3A7);
  ASSERT_EQ(here.unopened.size(), 1U);
  EXPECT_EQ(here.unopened[0].location, "sim-1");
}

TEST_F(FindDeviceTest, UnavailableListFindsNothing) {
  backend.AddStandardBus(controller);
  backend.SetListUnavailable(true);
  EXPECT_FALSE(Find());
  EXPECT_FALSE(opened);
  EXPECT_TRUE(backend.OpenedPaths().empty());
}

TEST_F(FindDeviceTest, FirstMatchByIndexWins) {
  sim::SimController second(clock);
  backend.AddController(controller, "first/if2");
  backend.AddController(second, "second/if2");
  ASSERT_TRUE(Find());
  EXPECT_EQ(backend.OpenedPaths(), std::vector<std::string>{"first/if2"});
  device.link.GetDevicePid(opened);
  EXPECT_EQ(controller.Sent(command_code::kGetDevicePid).size(), 1U);
  EXPECT_TRUE(second.Sent().empty());
}

TEST_F(FindDeviceTest, AChoiceTakesOnlyTheControllerAskedForAndOpensNoOther) {
  sim::SimConfig config;
  config.location = "sim-2";
  sim::SimController second(clock, config);
  backend.AddStandardBus(controller);   // sim-1 at index 4
  backend.AddControllerDevice(second);  // sim-2 at index 6
  const std::string first = ControllerPath();
  const std::string other = sim::SimBackend::BootLoaderPath(second);
  struct Case {
    const char* name;
    DeviceChoice choice;
    std::vector<std::string> opened;  // the last one is delivered when `location` is not empty
    std::string location;
  };
  const Case cases[] = {
      {"no choice: the first, as ever", {}, {OtherVendorPath(), first}, "sim-1"},
      {"by location", {.location = "sim-2", .path = {}}, {other}, "sim-2"},
      {"by path", {.location = {}, .path = other}, {other}, "sim-2"},
      {"location and path must both fit", {.location = "sim-1", .path = other}, {}, ""},
      {"a location nobody is at", {.location = "sim-3", .path = {}}, {}, ""},
  };
  for (const Case& c : cases) {
    const std::size_t openedBefore = backend.OpenedPaths().size();
    const std::optional<FoundDevice> found = device.link.FindDevice(kBootVendorId, 0xC3A7, c.choice).found;
    EXPECT_EQ(found.has_value(), !c.location.empty()) << c.name;
    EXPECT_EQ(found ? found->location : std::string(), c.location) << c.name;
    const std::vector<std::string> paths = backend.OpenedPaths();
    EXPECT_EQ(std::vector<std::string>(paths.begin() + static_cast<std::ptrdiff_t>(openedBefore), paths.end()),
              c.opened)
        << c.name;
  }
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

}  // namespace
}  // namespace ombrix
