// The USB device behind a HID interface in the device tree, and the properties that locate it.
#include "platform/win32/usb_device_node.h"

#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/win32/utf8.h"

namespace ombrix {
namespace {

// HID interface -> USB function -> USB device: two steps up at most.
constexpr int kMostStepsUp = 2;

// A string or string-list property as the registry keeps it; empty when the node has none or
// it cannot be read. The terminators are kept: a list ends with an empty string.
std::vector<WCHAR> ReadStringProperty(DEVINST node, ULONG property, ULONG expectedType) {
  ULONG type = 0;
  ULONG bytes = 0;
  if (::CM_Get_DevNode_Registry_PropertyW(node, property, &type, nullptr, &bytes, 0) != CR_BUFFER_SMALL) return {};
  // Room for what the first call asked for and two terminators more, in case the value came
  // without its own; zero-filled, so the value ends within the buffer whatever was written.
  std::vector<WCHAR> value(bytes / sizeof(WCHAR) + 2, L'\0');
  ULONG room = static_cast<ULONG>((value.size() - 2) * sizeof(WCHAR));
  if (::CM_Get_DevNode_Registry_PropertyW(node, property, &type, value.data(), &room, 0) != CR_SUCCESS ||
      type != expectedType) {
    return {};
  }
  return value;
}

}  // namespace

std::string DeviceNodeInstanceId(DEVINST node) {
  WCHAR id[MAX_DEVICE_ID_LEN + 1] = {};
  if (::CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
  return Utf8FromWide(id);
}

UsbDeviceProperties ReadDeviceNodeProperties(DEVINST node) {
  UsbDeviceProperties properties{.instanceId = DeviceNodeInstanceId(node)};
  const std::vector<WCHAR> paths = ReadStringProperty(node, CM_DRP_LOCATION_PATHS, REG_MULTI_SZ);
  // One string after the other, each with its terminator, up to the empty one.
  for (const WCHAR* entry = paths.data(); !paths.empty() && *entry != L'\0';) {
    const std::wstring_view text(entry);
    properties.locationPaths.push_back(Utf8FromWide(text));
    entry += text.size() + 1;
  }
  const std::vector<WCHAR> info = ReadStringProperty(node, CM_DRP_LOCATION_INFORMATION, REG_SZ);
  if (!info.empty()) properties.locationInfo = Utf8FromWide(info.data());
  return properties;
}

std::optional<DEVINST> UsbDeviceNodeOf(DEVINST hidNode) {
  DEVINST node = hidNode;
  for (int step = 0; step < kMostStepsUp; ++step) {
    DEVINST parent = 0;
    if (::CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return std::nullopt;
    switch (KindOfDeviceNode(DeviceNodeInstanceId(parent))) {
      case DeviceNodeKind::UsbDevice:
        return parent;
      case DeviceNodeKind::UsbFunction:
        node = parent;
        break;
      case DeviceNodeKind::Other:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string UsbLocationOf(DEVINST hidNode) {
  const std::optional<DEVINST> device = UsbDeviceNodeOf(hidNode);
  return device ? UsbLocation(ReadDeviceNodeProperties(*device)) : std::string();
}

}  // namespace ombrix
