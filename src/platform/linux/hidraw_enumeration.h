#pragma once
// The hidraw interfaces present, as libudev describes them.
//
// An interface's path is its devnode, "/dev/hidraw<N>", as the system names it. A path is
// opened only through FindListedInterface, which accepts it only when it is the devnode of a
// hidraw node present now.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/hidraw_interface.h"
#include "platform/linux/udev_handles.h"

namespace ombrix::linux_platform {

// "hidraw<N>" when `path` is exactly "/dev/hidraw<N>"; N is decimal digits without a leading
// zero (the kernel names nodes so). nullopt otherwise.
std::optional<std::string> HidrawSysnameOfPath(std::string_view path);

// Describes one device of the hidraw subsystem. nullopt when it is no hidraw node of the
// usual form (its sysname is not "hidraw<N>" or its devnode not "/dev/hidraw<N>").
std::optional<HidrawInterface> DescribeHidraw(udev_device* hidraw);

// Every hidraw node present, in increasing N (hidraw2 before hidraw10), so the index the
// core searches by is stable. nullopt when libudev cannot list the subsystem.
std::optional<std::vector<HidrawInterface>> EnumerateHidraw();

// Looks up afresh, through libudev, the present interface whose path is exactly `path`.
// Found: `found` describes it. NotPresent: the path has our form but its node is not there.
// NotOurs: the path is not of our form, or its node is not one we would list.
enum class LookupResult { Found, NotOurs, NotPresent };
LookupResult FindListedInterface(const std::string& path, HidrawInterface& found);

}  // namespace ombrix::linux_platform
