// The hidraw backend's list and what it tells of each node, attributes, and what Open accepts,
// against fake nodes under umockdev.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "device/device_search.h"
#include "fake_hidraw.h"
#include "platform/linux/hidraw_backend.h"

namespace ombrix::testing {
namespace {

constexpr char kLoaderPath[] = "/dev/hidraw1";

// The boot loader on interface 2 and a decoy with the same ids on interface 0 of another
// device: only the interface number tells them apart.
void AddLoaderAndDecoy(FakeHidrawBed& bed) {
  ASSERT_TRUE(bed.Add({.number = 0, .usbInterface = "00"}));
  ASSERT_TRUE(bed.Add({.number = 1, .usbInterface = "02"}));
}

TEST(HidrawList, GivesEveryNodeInNodeOrderWithItsIdsAndInterfaceNumber) {
  FakeHidrawBed bed;
  // Added out of order; hidraw10 must come after hidraw2 (a text sort would put it first).
  ASSERT_TRUE(bed.Add({.number = 10, .usbInterface = std::nullopt}));  // Bluetooth: no USB interface
  ASSERT_TRUE(bed.Add({.number = 2, .vendorId = 0x045E, .productId = 0x028E, .usbInterface = "12",
                       .port = "3-1.4.2"}));
  AddLoaderAndDecoy(bed);

  HidrawBackend backend;
  const std::unique_ptr<InterfaceList> list = backend.ListInterfaces();
  ASSERT_NE(list, nullptr);
  constexpr UsbIds kBoot{0xE7A3, 0xC3A7};
  // bInterfaceNumber is hexadecimal text: "12" is interface 0x12. The location is the USB
  // device's port path; a node that is not on USB has neither.
  const InterfaceDescription expected[] = {
      {"/dev/hidraw0", 0, kBoot, "1-1"},
      {kLoaderPath, 2, kBoot, "1-2"},
      {"/dev/hidraw2", 0x12, UsbIds{0x045E, 0x028E}, "3-1.4.2"},
      {"/dev/hidraw10", std::nullopt, kBoot, ""},
  };
  std::uint32_t index = 0;
  for (const InterfaceDescription& want : expected) {
    InterfaceDescription got{.path = "unchanged"};
    EXPECT_EQ(list->GetInterface(index, got), InterfaceList::Entry::Ok) << index;
    EXPECT_EQ(got.path, want.path) << index;
    EXPECT_EQ(got.interfaceNumber, want.interfaceNumber) << index;
    EXPECT_EQ(got.ids, want.ids) << index;
    EXPECT_EQ(got.location, want.location) << index;
    ++index;
  }
  for (const std::uint32_t past : {4U, 127U}) {
    InterfaceDescription got{.path = "unchanged"};
    EXPECT_EQ(list->GetInterface(past, got), InterfaceList::Entry::Missing);
    EXPECT_EQ(got.path, "");
  }

  const std::optional<std::vector<HidrawInterface>> details = HidrawBackend::Enumerate();
  ASSERT_TRUE(details);
  ASSERT_EQ(details->size(), 4U);
  EXPECT_EQ((*details)[1].number, 1U);
  EXPECT_EQ((*details)[1].name, "Fake 1");
}

TEST(HidrawList, GivesNoLocationForAPortNameItWouldNotShow) {
  // Users read the location and type it back; a name that is no port path is not passed on.
  FakeHidrawBed bed;
  ASSERT_TRUE(bed.Add({.number = 0, .port = "1-2\x1b[2J"}));
  ASSERT_TRUE(bed.Add({.number = 1, .port = std::string(65, '1')}));
  const std::optional<std::vector<HidrawInterface>> details = HidrawBackend::Enumerate();
  ASSERT_TRUE(details);
  ASSERT_EQ(details->size(), 2U);
  EXPECT_EQ((*details)[0].described.location, "");
  EXPECT_EQ((*details)[1].described.location, "");
}

TEST(HidrawList, IsEmptyWithoutNodes) {
  FakeHidrawBed bed;
  ASSERT_TRUE(bed.AddOtherDevice());
  HidrawBackend backend;
  const std::unique_ptr<InterfaceList> list = backend.ListInterfaces();
  ASSERT_NE(list, nullptr);
  InterfaceDescription described;
  EXPECT_EQ(list->GetInterface(0, described), InterfaceList::Entry::Missing);
}

TEST(HidrawAttributes, AreReadFromTheOpenNode) {
  FakeHidrawBed bed;
  ASSERT_TRUE(bed.Add({.number = 0, .vendorId = 0x1234, .productId = 0xABCD, .usbInterface = "02"}));
  ASSERT_TRUE(bed.Add({.number = 1, .usbInterface = "02", .answersRawInfo = false}));
  HidrawBackend backend;

  HidDevice answering = backend.Open("/dev/hidraw0").device;
  ASSERT_TRUE(answering);
  EXPECT_EQ(answering.GetAttributes(), (UsbIds{0x1234, 0xABCD}));  // above 0x7FFF: the kernel's field is signed
  answering.Close();

  // A node whose ids cannot be read is reported so; the search then closes it and goes on.
  HidDevice silent = backend.Open(kLoaderPath).device;
  ASSERT_TRUE(silent);
  EXPECT_FALSE(silent.GetAttributes());
  silent.Close();
}

TEST(HidrawOpen, AcceptsOnlyPathsTheListGives) {
  FakeHidrawBed bed;
  AddLoaderAndDecoy(bed);
  HidrawBackend backend;

  const OpenResult listed = backend.Open(kLoaderPath);
  EXPECT_TRUE(listed.Opened());
  EXPECT_EQ(listed.error.kind, HidError::Kind::None);

  const std::string refused[] = {
      "",
      "/etc/passwd",
      "/dev/hidraw1?vid_e7a3&pid_c3a7&mi_02",
      "/dev/hidraw1 ",
      std::string(kLoaderPath) + std::string(1, '\0') + "x",
      "/dev/hidraw01",
      "/dev/hidraw1/../hidraw0",
      "/dev/./hidraw1",
      "/dev//hidraw1",
      "/dev/hidraw-1",
      "/sys/class/hidraw/hidraw1",
      "dev/hidraw1",
      "/dev/hidraw7",  // our form, but no such node
      "/dev/hidraw99999999999",
  };
  // The port's error says the interface is not there, the system unasked: nothing a user is
  // told about.
  for (const std::string& path : refused) {
    const OpenResult result = backend.Open(path);
    EXPECT_FALSE(result.Opened()) << path;
    EXPECT_EQ(result.error.kind, HidError::Kind::NotFound) << path;
    EXPECT_EQ(result.error.systemCode, 0) << path;
    EXPECT_EQ(result.error.ids, std::nullopt) << path;
  }
}

TEST(HidrawOpen, RefusesAPathWhoseDeviceWasUnplugged) {
  FakeHidrawBed bed;
  AddLoaderAndDecoy(bed);
  HidrawBackend backend;
  const std::unique_ptr<InterfaceList> list = backend.ListInterfaces();  // made before the unplug
  bed.Unplug(1);
  InterfaceDescription described;
  ASSERT_EQ(list->GetInterface(1, described), InterfaceList::Entry::Ok);
  const OpenResult result = backend.Open(described.path);
  EXPECT_FALSE(result.Opened());
  EXPECT_EQ(result.error.kind, HidError::Kind::NotFound);
}

// Drops, for the calling thread only, the capabilities that let root ignore file modes.
bool DropFileModeOverrideOnThisThread() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH) | (1U << CAP_FOWNER));
  return syscall(SYS_capset, &header, data) == 0;
}

TEST(HidrawOpen, TellsPermissionDeniedApart) {
  FakeHidrawBed bed;
  AddLoaderAndDecoy(bed);
  ASSERT_EQ(chmod("/dev/hidraw1", 0), 0) << errno;  // the fake node, through the preload
  HidrawBackend backend;

  OpenResult opened;
  DeviceSearch search;
  bool dropped = false;
  // capset acts on one thread: drop the override on a thread of its own, as a normal user.
  std::thread([&] {
    dropped = DropFileModeOverrideOnThisThread();
    opened = backend.Open(kLoaderPath);
    search = FindDevice(backend, kBootVendorId, g_bootProductIds[0]);
  }).join();
  ASSERT_TRUE(dropped);
  EXPECT_FALSE(opened.Opened());
  // The port's error says so too, with the system's own code and words.
  EXPECT_EQ(opened.error.kind, HidError::Kind::AccessDenied);
  EXPECT_EQ(opened.error.systemCode, EACCES);
  EXPECT_EQ(opened.error.message, std::strerror(EACCES));
  EXPECT_EQ(opened.error.ids, (UsbIds{0xE7A3, 0xC3A7}));  // what sysfs tells, though the node is closed to us
  // The search finds nothing and says which boot loader it could not open, and why.
  EXPECT_FALSE(search.found);
  ASSERT_EQ(search.unopened.size(), 1U);
  EXPECT_EQ(search.unopened[0].path, kLoaderPath);
  EXPECT_EQ(search.unopened[0].error.kind, HidError::Kind::AccessDenied);
  EXPECT_EQ(search.unopened[0].error.systemCode, EACCES);
}

}  // namespace
}  // namespace ombrix::testing
