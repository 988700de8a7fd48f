// The interface search over the simulated bus: which interfaces are examined and opened, which
// one wins, and that nothing opened stays open unless it is delivered.
#include <gtest/gtest.h>

#include "device/sim_fixture.h"

namespace ombrix {
namespace {

// Runs the interface search through the device link and puts whatever it delivers into the
// fixture's owning handle. A test can therefore look at the raw handle and count the open ones,
// then release it with Reset; the paths and indices the bus recorded tell how the search got
// there.
class FindDeviceTest : public testing::SimDeviceTest {
 protected:
  int Find(DeviceHandle& found, std::uint16_t productId = 0xC3A7) {
    found = 12345;  // anything but what the search delivers
    const int result = device.link.m_hid.FindDevice(&found, kBootVendorId, productId);
    // Ownership moves to the fixture here, so a test must not close the returned handle itself; it
    // stays usable until the owner is reset or assigned again.
    opened = UniqueDevice(device.link.m_hid, found);
    return result;
  }
  // The standard bus's interface 2 of another vendor, under the boot product id.
  static std::string OtherVendorPath() { return "usb-1209-c3a7/if2"; }
  std::string ControllerPath() const { return sim::SimBackend::BootLoaderPath(controller); }
  // Needs a search that examined at least one index, since it reads the end of the record without
  // checking for an empty one.
  std::uint32_t LastExamined() const { return *backend.ExaminedIndices().rbegin(); }
};

TEST_F(FindDeviceTest, StandardBusOpensOnlyInterfaceTwoAndDeliversTheController) {
  backend.AddStandardBus(controller);
  DeviceHandle found = kNoDevice;
  EXPECT_EQ(Find(found), 1);
  // Fatal on failure, because the query further down is sent through this handle.
  ASSERT_NE(found, kNoDevice);
  // The other vendor's interface 2 is opened, read and closed; interface 0 and the interface
  // without a number never.
  EXPECT_EQ(backend.OpenedPaths(), (std::vector<std::string>{OtherVendorPath(), ControllerPath()}));
  EXPECT_EQ(backend.OpenHandleCount(), 1);
  EXPECT_EQ(LastExamined(), 4U);  // the match ends the search
  // An answer with the expected id shows that the delivered handle is open and leads to the
  // controller, not to the interface opened before it.
  EXPECT_EQ(device.link.GetDevicePid(found).productId, kExpectedProductIdAnswer);
  opened.Reset();
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

TEST_F(FindDeviceTest, NoMatchTriesAll128IndicesAndLeavesNothingOpen) {
  backend.AddStandardBus(controller);
  DeviceHandle found = kNoDevice;
  // No controller on this bus has product id 0xC3B2. Both interfaces numbered 2 are still opened
  // to read their ids, then closed again.
  EXPECT_EQ(Find(found, 0xC3B2), 0);
  EXPECT_EQ(found, kNoDevice);
  // The search does not stop where the bus runs out of interfaces: indices 0 to 127 are all tried,
  // which makes 128.
  EXPECT_EQ(backend.ExaminedIndices().size(), kMaxInterfaceIndex);
  EXPECT_EQ(LastExamined(), kMaxInterfaceIndex - 1);
  EXPECT_EQ(backend.OpenedPaths().size(), 2U);
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

TEST_F(FindDeviceTest, InterfaceAtIndex128IsNeverExamined) {
  // These fill indices 0 to 127 and push the matching controller to index 128, one past the last
  // that is tried. Being interface 0, none of them is opened.
  for (int i = 0; i < 128; ++i)
    backend.AddDecoy({.path = "usb-" + std::to_string(i) + "/if0", .interfaceNumber = 0}, kBootVendorId, 0x0A11);
  backend.AddController(controller, ControllerPath());
  DeviceHandle found = kNoDevice;
  EXPECT_EQ(Find(found), 0);
  EXPECT_EQ(LastExamined(), 127U);
  EXPECT_TRUE(backend.OpenedPaths().empty());
}

TEST_F(FindDeviceTest, WhatTheListTellsRulesOutButTheOpenInterfaceDecides) {
  constexpr UsbIds kBoot{kBootVendorId, 0xC3A7};
  // A candidate passes two checks. The interface number and any listed ids can rule it out before
  // it is opened; the ids read from the open interface then decide. A row with opened true and
  // taken false fails only at the second check, and its handle must be closed by the search.
  struct Case {
    const char* name;
    std::optional<std::uint8_t> interfaceNumber;
    std::optional<UsbIds> listedIds;  // what the list tells before opening
    UsbIds openIds;                   // what the open interface tells
    bool opened;
    bool taken;
  };
  const Case cases[] = {
      {"interface 2, ids unknown until opened", 2, std::nullopt, kBoot, true, true},
      {"interface 2, the list knows the same ids", 2, kBoot, kBoot, true, true},
      {"interface 0", 0, std::nullopt, kBoot, false, false},
      {"interface 3", 3, kBoot, kBoot, false, false},
      {"no interface number (not on USB)", std::nullopt, kBoot, kBoot, false, false},
      {"the list knows another vendor", 2, UsbIds{0x1209, 0xC3A7}, kBoot, false, false},
      {"the list knows another product", 2, UsbIds{kBootVendorId, 0xC3B2}, kBoot, false, false},
      {"the list says boot ids, the open interface does not", 2, kBoot, UsbIds{0x1209, 0xC3A7}, true, false},
      {"ids unknown until opened, and another vendor's", 2, std::nullopt, UsbIds{0x1209, 0xC3A7}, true, false},
  };
  for (const Case& c : cases) {
    sim::SimBackend bus(clock);
    bus.AddDecoy({.path = "usb-1/if", .interfaceNumber = c.interfaceNumber, .ids = c.listedIds}, c.openIds.vendorId,
                 c.openIds.productId);
    CHid hid(bus);
    DeviceHandle found = 12345;
    EXPECT_EQ(hid.FindDevice(&found, kBootVendorId, 0xC3A7), c.taken ? 1 : 0) << c.name;
    EXPECT_EQ(bus.OpenedPaths().size(), c.opened ? 1U : 0U) << c.name;
    hid.CloseDevice(found);
    EXPECT_EQ(bus.OpenHandleCount(), 0) << c.name;
  }
}

TEST_F(FindDeviceTest, ListFaults) {
  struct Case {
    const char* name;
    // Takes the bus as a parameter because every row builds its own, and the fault is set on it
    // once the standard bus is in place.
    std::function<void(sim::SimBackend&)> fault;
    int result;
    std::uint32_t lastExamined;
  };
  // The standard bus puts the controller at index 4.
  const Case cases[] = {
      {"detail read fails before the controller: the search ends", [](auto& b) { b.FailDetailAt(2); }, 0, 2},
      {"detail read fails after it: never reached", [](auto& b) { b.FailDetailAt(5); }, 1, 4},
      {"allocation fails before it: skipped", [](auto& b) { b.FailAllocationAt(3); }, 1, 4},
      {"allocation fails at it: skipped", [](auto& b) { b.FailAllocationAt(4); }, 0, 127},
      {"the other vendor's interface cannot be opened",
       [](auto& b) { b.FailOpen(OtherVendorPath()); }, 1, 4},
  };
  for (const auto& c : cases) {
    sim::SimBackend bus(clock);
    bus.AddStandardBus(controller);
    c.fault(bus);
    CHid hid(bus);
    DeviceHandle found = 12345;
    EXPECT_EQ(hid.FindDevice(&found, kBootVendorId, 0xC3A7), c.result) << c.name;
    // The handle starts as 12345, so a search that fails must overwrite it with kNoDevice and not
    // just leave it alone.
    EXPECT_EQ(found != kNoDevice, c.result == 1) << c.name;
    EXPECT_EQ(*bus.ExaminedIndices().rbegin(), c.lastExamined) << c.name;
    hid.CloseDevice(found);
    EXPECT_EQ(bus.OpenHandleCount(), 0) << c.name;
  }
}

TEST_F(FindDeviceTest, UnavailableListFindsNothing) {
  backend.AddStandardBus(controller);
  backend.SetListUnavailable(true);
  DeviceHandle found = 12345;
  EXPECT_EQ(Find(found), 0);
  EXPECT_EQ(found, kNoDevice);
  EXPECT_TRUE(backend.OpenedPaths().empty());
}

// Both controllers match, and the index follows the order in which they were added. The second
// must not even be opened.
TEST_F(FindDeviceTest, FirstMatchByIndexWins) {
  sim::SimController second(clock);
  backend.AddController(controller, "first/if2");
  backend.AddController(second, "second/if2");
  DeviceHandle found = kNoDevice;
  ASSERT_EQ(Find(found), 1);
  EXPECT_EQ(backend.OpenedPaths(), std::vector<std::string>{"first/if2"});
  // The answer does not matter here; the request is sent to see which controller records it.
  device.link.GetDevicePid(found);
  EXPECT_EQ(controller.Sent(command_code::kGetDevicePid).size(), 1U);
  EXPECT_TRUE(second.Sent().empty());
}

TEST_F(FindDeviceTest, AChoiceTakesOnlyTheControllerAskedForAndOpensNoOther) {
  // Only the location is changed, so both controllers carry the same ids and just the choice can
  // tell them apart.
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
  // Without a choice the other vendor's interface is opened on the way to the first controller.
  // With one, an interface that does not fit is passed over unopened, so at most one path is
  // recorded.
  const Case cases[] = {
      {"no choice: the first, as ever", {}, {OtherVendorPath(), first}, "sim-1"},
      {"by location", {.location = "sim-2", .path = {}}, {other}, "sim-2"},
      {"by path", {.location = {}, .path = other}, {other}, "sim-2"},
      {"location and path must both fit", {.location = "sim-1", .path = other}, {}, ""},
      {"a location nobody is at", {.location = "sim-3", .path = {}}, {}, ""},
  };
  for (const Case& c : cases) {
    // All rows share one bus whose record of opened paths keeps growing, so the paths from earlier
    // rows are counted here and skipped in the comparison.
    const std::size_t openedBefore = backend.OpenedPaths().size();
    DeviceHandle found = 12345;
    // Filled in advance to show that a search without a match clears the location too.
    std::string location = "stale";
    const int result = device.link.m_hid.FindDevice(&found, kBootVendorId, 0xC3A7, c.choice, &location);
    // Closes the delivered handle at the end of each row, which the count after the loop relies
    // on.
    const UniqueDevice delivered(device.link.m_hid, found);
    EXPECT_EQ(result, c.location.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(location, c.location) << c.name;
    const std::vector<std::string> paths = backend.OpenedPaths();
    EXPECT_EQ(std::vector<std::string>(paths.begin() + static_cast<std::ptrdiff_t>(openedBefore), paths.end()),
              c.opened)
        << c.name;
  }
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

}  // namespace
}  // namespace ombrix
