// The core's search, product id query and detection running unchanged over the hidraw
// backend, with hot-plug fed from the udev monitor.
#include <gtest/gtest.h>

#include <chrono>

#include "device/device_search.h"
#include "device/device_detection.h"
#include "device/device_ids.h"
#include "fake_hidraw.h"
#include "platform/linux/hidraw_backend.h"
#include "platform/linux/hotplug_monitor.h"
#include "support/fake_ports.h"

namespace ombrix::testing {
namespace {

using namespace std::chrono_literals;

class CoreOverHidraw : public ::testing::Test {
 protected:
  FakeHidrawBed bed;
  HidrawBackend backend;
  RecordingMessages messages;
  RecordingProgress progress;
  RecordingNotices notices{messages, progress};
  DeviceLink link{backend, notices};
  DeviceDetection detection{link};
};

TEST_F(CoreOverHidraw, FindsTheBootLoaderOnInterfaceTwoAndAsksItsProductId) {
  // Interfaces 0 and 2 of one USB device, and a Bluetooth node, all with the same ids: only
  // the node that sysfs puts on interface 2 is the boot loader, and only it is opened (the
  // others would not answer and the exchange would wait out its tries).
  ASSERT_TRUE(bed.Add({.number = 0, .usbInterface = "00", .port = "1-3"}));
  ASSERT_TRUE(bed.Add({.number = 1, .usbInterface = std::nullopt}));
  ASSERT_TRUE(bed.Add({.number = 2, .usbInterface = "02", .port = "1-3"}));
  FakeBootLoader loader(bed.DeviceEnd(2), FakeBootLoader::AnswerProductId);

  std::vector<std::string> loaders;
  link.WalkInterfaces(kAnyBootLoader, [&loaders](const FoundDevice& opened) {
    loaders.push_back(opened.path + " at " + opened.location);
    return false;
  });
  EXPECT_EQ(loaders, std::vector<std::string>{"/dev/hidraw2 at 1-3"});

  const DeviceSearch search = link.FindDevice(kBootVendorId, g_bootProductIds[0]);
  const std::optional<FoundDevice>& found = search.found;
  ASSERT_TRUE(found);
  EXPECT_TRUE(search.unopened.empty());
  EXPECT_EQ(link.GetDevicePid(found->device).productId, kExpectedProductIdAnswer);
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(loader.Requests().size(), 1U);

  EXPECT_FALSE(link.FindDevice(kBootVendorId, g_bootProductIds[1]).found);
}

TEST_F(CoreOverHidraw, HotplugEventsDriveTheDetection) {
  HotplugMonitor monitor;
  ASSERT_TRUE(monitor.IsOpen());
  EXPECT_FALSE(detection.Detect());

  ASSERT_TRUE(bed.Add({.number = 1, .usbInterface = "02"}));
  {
    FakeBootLoader loader(bed.DeviceEnd(1), FakeBootLoader::AnswerProductId);
    ASSERT_EQ(monitor.WaitForChange(5s), ChangeWait::Changed);
    EXPECT_TRUE(detection.Detect());
  }  // the boot loader stops answering before its node goes

  bed.Unplug(1);
  ASSERT_EQ(monitor.WaitForChange(5s), ChangeWait::Changed);
  EXPECT_FALSE(detection.Detect());
  EXPECT_TRUE(messages.Shown().empty());
}

}  // namespace
}  // namespace ombrix::testing
