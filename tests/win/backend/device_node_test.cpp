// The walk from a HID interface's device node to its USB device, on the configuration manager
// as Wine answers it. Wine's own HID devices are not on USB, and Wine 8 answers little of the
// tree (no parents, no root): the walk must end without a location whatever it is told, and a
// read of a node that is no node at all must tell nothing instead of failing.
#include <gtest/gtest.h>

#include <windows.h>

#include <setupapi.h>

extern "C" {
#include <hidsdi.h>
}

#include <string>
#include <vector>

#include "platform/win32/usb_device_node.h"

namespace ombrix {
namespace {

// The device nodes of the present HID interfaces.
std::vector<DEVINST> HidInterfaceNodes() {
  GUID hidClass{};
  ::HidD_GetHidGuid(&hidClass);
  HDEVINFO set = ::SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return {};
  std::vector<DEVINST> nodes;
  SP_DEVINFO_DATA node{};
  node.cbSize = sizeof(node);
  for (DWORD index = 0; ::SetupDiEnumDeviceInfo(set, index, &node); ++index) nodes.push_back(node.DevInst);
  ::SetupDiDestroyDeviceInfoList(set);
  return nodes;
}

TEST(Win32DeviceNode, WineHidInterfacesTellNoLocation) {
  const std::vector<DEVINST> nodes = HidInterfaceNodes();
  for (const DEVINST node : nodes) {
    // However far Wine's configuration manager answers (Wine 8 knows no parent of these
    // nodes; a later one may lead to its own bus), the walk ends without a USB device.
    EXPECT_EQ(UsbDeviceNodeOf(node), std::nullopt) << DeviceNodeInstanceId(node);
    EXPECT_EQ(UsbLocationOf(node), "") << DeviceNodeInstanceId(node);
    DEVINST parent = 0;
    const CONFIGRET parentResult = ::CM_Get_Parent(&parent, node, 0);
    RecordProperty("parent_result", static_cast<int>(parentResult));
    if (parentResult == CR_SUCCESS) RecordProperty("parent", DeviceNodeInstanceId(parent));
  }
  // Wine's own devices show up only once its bus driver has started (see the enumeration
  // tests); the rules above hold for whatever was listed.
  RecordProperty("hid_interfaces", static_cast<int>(nodes.size()));
}

TEST(Win32DeviceNode, ANumberThatIsNoNodeTellsNothing) {
  constexpr DEVINST kNoNode = 0x7FFFFFF0;
  EXPECT_EQ(DeviceNodeInstanceId(kNoNode), "");
  const UsbDeviceProperties properties = ReadDeviceNodeProperties(kNoNode);
  EXPECT_EQ(properties.instanceId, "");
  EXPECT_TRUE(properties.locationPaths.empty());
  EXPECT_EQ(properties.locationInfo, "");
  EXPECT_EQ(UsbDeviceNodeOf(kNoNode), std::nullopt);
  EXPECT_EQ(UsbLocationOf(kNoNode), "");
}

}  // namespace
}  // namespace ombrix
