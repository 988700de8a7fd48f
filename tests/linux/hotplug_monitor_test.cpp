// udev add/remove events for hidraw nodes reaching the monitor.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

#include "fake_hidraw.h"
#include "platform/linux/hotplug_monitor.h"

namespace ombrix::testing {
namespace {

using namespace std::chrono_literals;
using Wait = ChangeWait;

TEST(HotplugMonitor, ReportsAddAndRemoveOfHidrawNodesOnly) {
  FakeHidrawBed bed;        // the testbed must exist before the monitor opens its socket
  HotplugMonitor monitor;
  ASSERT_TRUE(monitor.IsOpen());
  ASSERT_GE(monitor.Fd(), 0);

  EXPECT_EQ(monitor.WaitForChange(50ms), Wait::TimedOut);

  // One plug-in: the USB device, interface and HID parent pass the filter by; the node counts.
  ASSERT_TRUE(bed.Add({.number = 1, .usbInterface = "02"}));
  EXPECT_EQ(monitor.WaitForChange(5s), Wait::Changed);
  EXPECT_EQ(monitor.WaitForChange(100ms), Wait::TimedOut);

  // Neither a "change" of the node nor a device of another subsystem is a change of the set.
  bed.Uevent(1, "change");
  ASSERT_TRUE(bed.AddOtherDevice());
  EXPECT_EQ(monitor.WaitForChange(200ms), Wait::TimedOut);

  bed.Unplug(1);
  EXPECT_EQ(monitor.WaitForChange(5s), Wait::Changed);
}

TEST(HotplugMonitor, ItsSocketCanBePolledBesideOthers) {
  FakeHidrawBed bed;
  HotplugMonitor monitor;
  ASSERT_TRUE(monitor.IsOpen());
  EXPECT_FALSE(monitor.TakeChanges());  // nothing queued: answers at once
  ASSERT_TRUE(bed.Add({.number = 1, .usbInterface = "02"}));
  pollfd pfd{monitor.Fd(), POLLIN, 0};
  ASSERT_EQ(poll(&pfd, 1, 5000), 1);
  EXPECT_TRUE(monitor.TakeChanges());
  EXPECT_FALSE(monitor.TakeChanges());
}

TEST(HotplugMonitor, MovedFromIsClosed) {
  FakeHidrawBed bed;
  HotplugMonitor monitor;
  HotplugMonitor moved(std::move(monitor));
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_FALSE(monitor.IsOpen());  // NOLINT(bugprone-use-after-move): what a moved one leaves
  EXPECT_EQ(monitor.Fd(), -1);
  EXPECT_EQ(monitor.WaitForChange(10ms), Wait::Failed);
}

}  // namespace
}  // namespace ombrix::testing
