#pragma once
// What the hidraw list knows of one interface; the path form is described in
// hidraw_enumeration.h.
#include <cstdint>
#include <string>

namespace ombrix {

// One hidraw interface as the list saw it.
struct HidrawInterface {
  std::string path;     // the path the core sees
  std::string devnode;  // "/dev/hidraw<N>"
  unsigned number = 0;  // N, the order of the list
  bool hasIds = false;  // the HID parent's HID_ID was readable
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  int interfaceNumber = -1;  // bInterfaceNumber, -1 when not a USB interface
  std::string name;          // HID_NAME of the parent, empty when there is none
  // The usb_device ancestor's sysfs name, its port path ("1-3", "3-1.4.2"): the same after the
  // device restarts and comes back under another node. Empty when not on USB.
  std::string location;
};

}  // namespace ombrix
