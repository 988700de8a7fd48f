#pragma once
// The USB device behind a HID interface, through the configuration manager's device tree. A
// device node (DEVINST) is a number, not a handle: nothing here is opened or closed.
#include <windows.h>

#include <cfgmgr32.h>

#include <optional>
#include <string>

#include "platform/win32/location/usb_location.h"

namespace ombrix {

// The node's instance id (CM_Get_Device_IDW), in UTF-8; empty when it cannot be read.
std::string DeviceNodeInstanceId(DEVINST node);

// The node's instance id, location paths (CM_DRP_LOCATION_PATHS) and location information
// (CM_DRP_LOCATION_INFORMATION). A property the node does not have, or that cannot be read,
// stays empty. Waits for nothing.
UsbDeviceProperties ReadDeviceNodeProperties(DEVINST node);

// The USB device a HID interface's node belongs to: its parent, or for an interface of a
// composite device (a USB function) the parent of that. nullopt when the interface is not on
// USB (Bluetooth, a virtual bus) or a step of the walk fails.
std::optional<DEVINST> UsbDeviceNodeOf(DEVINST hidNode);

// Where the interface's USB device is plugged in (UsbLocation of its node's properties); empty
// when that is unknown.
std::string UsbLocationOf(DEVINST hidNode);

}  // namespace ombrix
