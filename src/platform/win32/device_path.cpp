// What a SetupAPI device path tells before it is opened: its ids and its USB interface number.
#include "platform/win32/device_path.h"

#include <utility>

#include "device/device_ids.h"

namespace ombrix {

InterfaceDescription DescribeDevicePath(std::string path) {
  InterfaceDescription described;
  if (path.find(kBootInterfaceMarker) != std::string::npos) described.interfaceNumber = kBootInterfaceNumber;
  described.path = std::move(path);
  return described;
}

}  // namespace ombrix
