#pragma once
// Where a USB device is plugged in, from what the Windows configuration manager tells of its
// device node. Plain string work without Windows headers, so that it builds and is tested on
// every system; platform/win32/usb_device_node.h reads the strings.
#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

// What the configuration manager tells of one USB device node.
struct UsbDeviceProperties {
  // The node's instance id: "USB\VID_E7A3&PID_C3A7\6&2C24CE2E&0&2".
  std::string instanceId{};
  // Its location paths, one string per entry (DEVPKEY_Device_LocationPaths, read as the
  // registry property CM_DRP_LOCATION_PATHS): "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)".
  std::vector<std::string> locationPaths{};
  // Its location information (DEVPKEY_Device_LocationInfo, CM_DRP_LOCATION_INFORMATION):
  // "Port_#0002.Hub_#0001".
  std::string locationInfo{};
};

// The kinds of device node on the way from a HID interface up to its USB device.
enum class DeviceNodeKind {
  UsbDevice,    // "USB\VID_E7A3&PID_C3A7\...": a USB device, plugged into a port
  UsbFunction,  // "USB\VID_E7A3&PID_C3A7&MI_02\...": one interface of a composite USB device,
                // whose parent is the device
  Other,        // anything else: the HID interface itself, Bluetooth, a virtual bus
};

// The kind of a node by its instance id.
DeviceNodeKind KindOfDeviceNode(std::string_view instanceId);

// Where the device is plugged in, short, printable ASCII without spaces, the same for the same
// port across the device's restart and different for two ports. Taken from the first of these
// that tells it:
//   - a location path through a USB host controller's root hub: the controller's path, then the
//     chain of ports from the root hub down, as "0.1400.0-2.1" for
//     "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)" (port 2 of the root hub, port 1 of the
//     hub behind it);
//   - the location information "Port_#0002.Hub_#0001": "hub1-port2" (hub numbers are the
//     system's own, one per hub);
//   - an instance id whose last part the system made from the hub and the port (it holds '&';
//     a device with a serial number has that number there instead, which follows the device
//     and not the port): that part with '-' for '&', "6-2c24ce2e-0-2".
// Hex digits and names in small letters. Empty when none of them tells it.
std::string UsbLocation(const UsbDeviceProperties& device);

}  // namespace ombrix
