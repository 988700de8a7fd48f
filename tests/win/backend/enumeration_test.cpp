// SetupAPI enumeration as the system really answers it. Under Wine the HID class lists Wine's
// own virtual devices (vendor 0x845E) and nothing of ours: nothing may match, nothing may
// crash, and every handle must be closed again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "device/device_search.h"
#include "handle_count.h"
#include "platform/win32/win32_hid_backend.h"

namespace ombrix {
namespace {

constexpr std::uint16_t kWineVendorId = 0x845E;

TEST(Win32Enumeration, ListsEveryPresentInterfaceWithAPathAndItsIds) {
  Win32HidBackend backend;
  std::vector<std::string> paths;
  {
    const std::unique_ptr<InterfaceList> list = backend.ListInterfaces();
    ASSERT_NE(list, nullptr);
    for (std::uint32_t index = 0; index < 128; ++index) {
      InterfaceDescription described{.path = "stale", .location = "stale"};
      const InterfaceList::Entry entry = list->GetInterface(index, described);
      ASSERT_TRUE(entry == InterfaceList::Entry::Ok || entry == InterfaceList::Entry::Missing) << index;
      EXPECT_EQ(described.location, "") << index;  // Wine's devices are on its own bus, not USB
      if (entry == InterfaceList::Entry::Ok) {
        EXPECT_FALSE(described.path.empty());
        paths.push_back(described.path);
      } else {
        EXPECT_TRUE(described.path.empty()) << index;
      }
    }
  }

  int wineDevices = 0;
  for (const std::string& path : paths) {
    const HidDevice device = backend.Open(path).device;
    if (!device) continue;  // Windows keeps keyboards and mice to itself
    const std::optional<UsbIds> ids = device.GetAttributes();
    EXPECT_TRUE(ids) << path;
    if (ids && ids->vendorId == kWineVendorId) ++wineDevices;
  }
  // Wine's own two devices show up only once its bus driver has started, which a fresh prefix
  // does not always manage in time; the rules above hold for whatever was listed.
  RecordProperty("wine_devices", wineDevices);

  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

TEST(Win32Enumeration, SearchFindsNoBootLoaderAndLeavesNothingOpen) {
  Win32HidBackend backend;
  backend.ListInterfaces().reset();  // SetupAPI sets up state of its own on first use
  const unsigned handlesBefore = test::ProcessHandleCount();

  // Repeated, so that a set or device handle left open per search shows above the slack.
  for (int round = 0; round < 10; ++round) {
    for (const std::uint16_t productId : {std::uint16_t{0xC3A7}, std::uint16_t{0xC3B2}}) {
      EXPECT_FALSE(FindDevice(backend, 0xE7A3, productId).found);
    }
  }
  EXPECT_EQ(backend.OpenHandleCount(), 0);
  EXPECT_LE(test::ProcessHandleCount(), handlesBefore + test::kSystemHandleSlack);
}

}  // namespace
}  // namespace ombrix
