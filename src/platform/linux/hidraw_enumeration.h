#pragma once
// The hidraw interfaces present, as libudev describes them, and the device paths we give them.
//
// Path form. The core finds the boot loader by "mi_02" in a device path, as the system writes
// the USB interface number into interface paths on Windows. We build the same marker:
//
//     /dev/hidraw<N>?vid_<vvvv>&pid_<pppp>&mi_<ii>
//
// <vvvv>, <pppp>: the USB ids from the HID parent's HID_ID, four lowercase hex digits each;
// left out (with their '&') when the parent carries no readable HID_ID.
// <ii>: bInterfaceNumber of the usb_interface ancestor, two lowercase hex digits (interface 2
// gives "mi_02"); left out for interfaces that are not on USB (Bluetooth, I2C, uhid).
// When neither part is there the path is the bare devnode. Only the "mi_" field can contain
// "mi_02": the devnode is "/dev/hidraw" and digits, the id fields are hex after "vid_"/"pid_".
//
// A path maps back to its devnode by the text before '?', and only through
// FindListedInterface, which accepts a path only when a fresh look at that hidraw node builds
// exactly the same path again.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/hidraw_interface.h"
#include "platform/linux/udev_handles.h"

namespace ombrix::linux_platform {

// Builds the path from its parts (form above).
std::string FormatInterfacePath(const HidrawInterface& parts);

// "hidraw<N>" when `path` starts with "/dev/hidraw<N>" followed by its end or '?'; N is
// decimal digits without a leading zero (the kernel names nodes so). nullopt otherwise.
std::optional<std::string> HidrawSysnameOfPath(std::string_view path);

// Describes one device of the hidraw subsystem. nullopt when it is no hidraw node of the
// usual form (its sysname is not "hidraw<N>" or its devnode not "/dev/hidraw<N>").
std::optional<HidrawInterface> DescribeHidraw(udev_device* hidraw);

// Every hidraw node present, in increasing N (hidraw2 before hidraw10), so the index the
// core searches by is stable. nullopt when libudev cannot list the subsystem.
std::optional<std::vector<HidrawInterface>> EnumerateHidraw();

// Looks up afresh, through libudev, the present interface whose path is exactly `path`.
// Found: `found` describes it. NotPresent: the path has our form but its node is not there.
// NotOurs: the path is not of our form, or its node's path is now a different one (a crafted
// string, or another device took the number since the list was made).
enum class LookupResult { Found, NotOurs, NotPresent };
LookupResult FindListedInterface(const std::string& path, HidrawInterface& found);

}  // namespace ombrix::linux_platform
