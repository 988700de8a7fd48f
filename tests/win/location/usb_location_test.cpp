// The location of a USB device from the strings the configuration manager tells of it, with
// values in the shapes Windows gives them (as Device Manager shows them on a device's Details
// tab: "Location paths", "Location information", "Device instance path").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/location/usb_location.h"

namespace ombrix {
namespace {

// Location paths of a device on port 2 of an Intel xHCI controller's root hub (PCI device 14,
// function 0): the PCI entry first, then the ACPI one that firmware with USB port objects adds.
const std::vector<std::string> kRootPort2 = {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)",
                                             "ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS02)"};

struct LocationCase {
  const char* shape;
  UsbDeviceProperties device;
  std::string location;
};

TEST(UsbLocation, TakesTheFirstSourceThatTellsIt) {
  const LocationCase cases[] = {
      {"root hub port, with an ACPI path beside it", {.locationPaths = kRootPort2}, "0.1400.0-2"},
      {"behind a hub on root port 2, its port 1",
       {.locationPaths = {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)"}},
       "0.1400.0-2.1"},
      {"controller behind a PCI bridge (a plug-in card), two hubs deep",
       {.locationPaths = {"PCIROOT(0)#PCI(1C04)#PCI(0000)#USBROOT(0)#USB(3)#USB(4)#USB(12)"}},
       "0.1c04.0000.0-3.4.12"},
      {"ACPI-only entry first (an ARM board's controller), PCI entry after it",
       {.locationPaths = {"ACPI(_SB_)#ACPI(USB0)#ACPI(RHUB)", "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(5)"}},
       "0.1400.0-5"},
      {"paths win over the information and the id",
       {.instanceId = "USB\\VID_E7A3&PID_C3A7\\6&2C24CE2E&0&2",
        .locationPaths = kRootPort2,
        .locationInfo = "Port_#0002.Hub_#0001"},
       "0.1400.0-2"},
      {"no paths (older Windows): location information",
       {.instanceId = "USB\\VID_E7A3&PID_C3A7\\6&2C24CE2E&0&2", .locationInfo = "Port_#0002.Hub_#0001"},
       "hub1-port2"},
      {"location information of two-digit numbers", {.locationInfo = "Port_#0012.Hub_#0010"}, "hub10-port12"},
      {"only the instance id, made from hub and port (no serial number)",
       {.instanceId = "USB\\VID_E7A3&PID_C3A7\\6&2C24CE2E&0&2"},
       "6-2c24ce2e-0-2"},
      {"only the instance id, a serial number: follows the device, not the port",
       {.instanceId = "USB\\VID_E7A3&PID_C3A7\\0123456789AB"},
       ""},
      {"nothing at all", {}, ""},
  };
  for (const LocationCase& c : cases) EXPECT_EQ(UsbLocation(c.device), c.location) << c.shape;
}

TEST(UsbLocation, ShapesItDoesNotKnowTellNothingAndTheNextSourceIsAsked) {
  const LocationCase cases[] = {
      {"the root hub itself: no port", {.locationPaths = {"PCIROOT(0)#PCI(1400)#USBROOT(0)"}}, ""},
      // What an interface of a composite device carries: the walk never reads it, and it must
      // not pass for the device's port chain.
      {"an interface node's path", {.locationPaths = {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USBMI(2)"}}, ""},
      {"a port that is no number", {.locationPaths = {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(x)"}}, ""},
      {"an element without parentheses", {.locationPaths = {"PCIROOT(0)#PCI1400#USBROOT(0)#USB(2)"}}, ""},
      {"a space inside an element", {.locationPaths = {"PCIROOT(0)#PCI(14 00)#USBROOT(0)#USB(2)"}}, ""},
      {"an empty element", {.locationPaths = {"PCIROOT(0)##USBROOT(0)#USB(2)"}}, ""},
      {"an empty entry", {.locationPaths = {""}}, ""},
      // An interface node's information, a string of hub levels: not a hub and port.
      {"location information of an interface", {.locationInfo = "0000.0014.0000.002.000.000.000.000.000"}, ""},
      {"location information without a hub", {.locationInfo = "Port_#0002"}, ""},
      {"a HID node's id", {.instanceId = "HID\\VID_E7A3&PID_C3A7&MI_02\\8&1A2B3C4D&0&0000"}, ""},
      {"a USB interface node's id", {.instanceId = "USB\\VID_E7A3&PID_C3A7&MI_02\\7&2E1F3D5A&0&0002"}, ""},
  };
  for (LocationCase c : cases) {
    EXPECT_EQ(UsbLocation(c.device), "") << c.shape;
    if (!c.device.locationInfo.empty()) continue;
    // ... and a source after it is still asked.
    c.device.locationInfo = "Port_#0003.Hub_#0002";
    EXPECT_EQ(UsbLocation(c.device), "hub2-port3") << c.shape;
  }
}

TEST(UsbLocation, SamePortAcrossTheRestartAndAnotherPortElsewhere) {
  // Before and after the restart the device node is a new one (and a device that came back
  // with a serial number would even have another instance id); where it is plugged stays.
  const UsbDeviceProperties before{.instanceId = "USB\\VID_E7A3&PID_C3A7\\6&2C24CE2E&0&2",
                                   .locationPaths = kRootPort2,
                                   .locationInfo = "Port_#0002.Hub_#0001"};
  UsbDeviceProperties after = before;
  after.instanceId = "USB\\VID_E7A3&PID_C3A7\\0123456789AB";
  EXPECT_EQ(UsbLocation(before), UsbLocation(after));
  EXPECT_FALSE(UsbLocation(before).empty());

  // The same port number on another hub or another controller is another place.
  const std::vector<UsbDeviceProperties> elsewhere = {
      {.locationPaths = {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)"}},
      {.locationPaths = {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(2)"}},
      {.locationPaths = {"PCIROOT(0)#PCI(1A00)#USBROOT(0)#USB(2)"}},
      {.locationInfo = "Port_#0002.Hub_#0004"},
      {.instanceId = "USB\\VID_E7A3&PID_C3A7\\6&11D5A7F0&0&2"},
  };
  for (const UsbDeviceProperties& other : elsewhere) {
    EXPECT_NE(UsbLocation(other), UsbLocation(before)) << UsbLocation(other);
    EXPECT_FALSE(UsbLocation(other).empty());
  }
}

TEST(UsbLocation, KindOfDeviceNodeOnTheWayUpFromAHidInterface) {
  const struct {
    const char* instanceId;
    DeviceNodeKind kind;
  } cases[] = {
      {"USB\\VID_E7A3&PID_C3A7\\6&2C24CE2E&0&2", DeviceNodeKind::UsbDevice},
      {"USB\\VID_E7A3&PID_C3A7\\0123456789AB", DeviceNodeKind::UsbDevice},
      {"USB\\VID_E7A3&PID_C3A7&MI_02\\7&2E1F3D5A&0&0002", DeviceNodeKind::UsbFunction},
      {"HID\\VID_E7A3&PID_C3A7&MI_02\\8&1A2B3C4D&0&0000", DeviceNodeKind::Other},
      // A HID device over Bluetooth, and the bus Wine gives its own virtual devices.
      {"BTHENUM\\{00001124-0000-1000-8000-00805F9B34FB}_VID&0002054C_PID&05C4\\9&2A3B4C5D&0&001122334455_C00000000",
       DeviceNodeKind::Other},
      {"WINEBUS\\VID_845E&PID_0001\\0&0000&0", DeviceNodeKind::Other},
      {"USB\\VID_E7A3&PID_C3A7", DeviceNodeKind::Other},
      {"USB\\\\6&2C24CE2E&0&2", DeviceNodeKind::Other},
      {"USB\\VID_E7A3&PID_C3A7\\", DeviceNodeKind::Other},
      {"", DeviceNodeKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfDeviceNode(c.instanceId), c.kind) << c.instanceId;
}

}  // namespace
}  // namespace ombrix
