#pragma once
// What the hidraw list knows of one interface.
#include <string>

#include "ports/hid_backend.h"

namespace ombrix {

// One hidraw interface as the list saw it.
struct HidrawInterface {
  // As the core sees it: the path is the devnode "/dev/hidraw<N>"; the USB interface number is
  // bInterfaceNumber of the usb_interface ancestor (none when not on USB: Bluetooth, I2C,
  // uhid); the ids are the HID parent's HID_ID when readable; the location is the usb_device
  // ancestor's sysfs name, its port path ("1-3", "3-1.4.2"), the same after the device restarts
  // and comes back under another node (empty when not on USB).
  InterfaceDescription described;
  unsigned number = 0;  // N, the order of the list
  std::string name;     // HID_NAME of the parent, empty when there is none
};

}  // namespace ombrix
