#pragma once
// What a SetupAPI device path tells of its interface before it is opened.
#include <string>

#include "ports/hid_backend.h"

namespace ombrix {

// Windows writes a composite device's USB interface number into the paths of its interfaces
// ("...&mi_02#..."). The boot loader's interface is known by this marker exactly as written,
// in small letters; a path that carries it in capitals is not taken.
inline constexpr char kBootInterfaceMarker[] = "mi_02";

// The description of the interface at `path`: the path itself, interface number 2 when the
// path carries the marker and none otherwise (no other number is needed, so none is read);
// no ids (they are read from the open interface) and no location.
InterfaceDescription DescribeDevicePath(std::string path);

}  // namespace ombrix
