// Where a USB device is plugged in, made from the location strings of its device node.
#include "platform/win32/location/usb_location.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace ombrix {
namespace {

constexpr std::string_view kUsbEnumerator = "USB\\";
constexpr std::string_view kFunctionMarker = "&MI_";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What the location promises: printable ASCII, no spaces, not empty.
bool Printable(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c <= '~'; });
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lower);
  return lowered;
}

// "0002" -> "2"; all digits assumed.
std::string_view WithoutLeadingZeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? digits.substr(digits.size() - 1) : digits.substr(first);
}

// One element of a location path, "PCI(1400)": its name and what its parentheses hold.
struct PathElement {
  std::string_view name;
  std::string_view argument;
};

std::optional<PathElement> ParseElement(std::string_view element) {
  const std::size_t open = element.find('(');
  if (open == 0 || open == std::string_view::npos || element.back() != ')') return std::nullopt;
  const std::string_view argument = element.substr(open + 1, element.size() - open - 2);
  if (!Printable(argument) || argument.find_first_of("()#") != std::string_view::npos) return std::nullopt;
  return PathElement{element.substr(0, open), argument};
}

// "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)" -> "0.1400.0-2.1"; empty when the path does
// not lead through a root hub to a port.
std::string FromLocationPath(std::string_view path) {
  std::string controller;
  std::string ports;
  bool pastRootHub = false;
  while (!path.empty()) {
    const std::size_t end = path.find('#');
    const std::optional<PathElement> element = ParseElement(path.substr(0, end));
    if (!element) return {};
    path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
    if (pastRootHub) {
      // Below the root hub only ports, one per hub on the way.
      if (element->name != "USB" || !AllDigits(element->argument)) return {};
      // Appended piece by piece: gcc 12 misreads "." + std::string(...) as an overlapping copy.
      if (!ports.empty()) ports += '.';
      ports += WithoutLeadingZeros(element->argument);
      continue;
    }
    if (!controller.empty()) controller += '.';
    controller += Lowered(element->argument);
    pastRootHub = element->name == "USBROOT";
  }
  if (ports.empty()) return {};
  return controller + "-" + ports;
}

// "Port_#0002.Hub_#0001" -> "hub1-port2"; empty for any other shape.
std::string FromLocationInfo(std::string_view info) {
  constexpr std::string_view kPort = "Port_#";
  constexpr std::string_view kHub = ".Hub_#";
  if (!info.starts_with(kPort)) return {};
  const std::size_t hubAt = info.find(kHub);
  if (hubAt == std::string_view::npos) return {};
  const std::string_view port = info.substr(kPort.size(), hubAt - kPort.size());
  const std::string_view hub = info.substr(hubAt + kHub.size());
  if (!AllDigits(port) || !AllDigits(hub)) return {};
  return "hub" + std::string(WithoutLeadingZeros(hub)) + "-port" + std::string(WithoutLeadingZeros(port));
}

// "USB\VID_E7A3&PID_C3A7\6&2C24CE2E&0&2" -> "6-2c24ce2e-0-2"; empty when the last part is a
// serial number (no '&') or the id has another shape. '&' becomes '-': a location is typed on
// command lines, where '&' ends the command.
std::string FromInstanceId(std::string_view instanceId) {
  if (KindOfDeviceNode(instanceId) != DeviceNodeKind::UsbDevice) return {};
  const std::string_view unique = instanceId.substr(instanceId.rfind('\\') + 1);
  if (unique.find('&') == std::string_view::npos || !Printable(unique)) return {};
  std::string location = Lowered(unique);
  std::replace(location.begin(), location.end(), '&', '-');
  return location;
}

}  // namespace

DeviceNodeKind KindOfDeviceNode(std::string_view instanceId) {
  if (!instanceId.starts_with(kUsbEnumerator)) return DeviceNodeKind::Other;
  // Enumerator, device id, instance: exactly three parts, none empty.
  const std::string_view rest = instanceId.substr(kUsbEnumerator.size());
  const std::size_t split = rest.find('\\');
  if (split == 0 || split == std::string_view::npos || split + 1 == rest.size()) return DeviceNodeKind::Other;
  if (rest.find('\\', split + 1) != std::string_view::npos) return DeviceNodeKind::Other;
  const std::string_view deviceId = rest.substr(0, split);
  return deviceId.find(kFunctionMarker) == std::string_view::npos ? DeviceNodeKind::UsbDevice
                                                                   : DeviceNodeKind::UsbFunction;
}

std::string UsbLocation(const UsbDeviceProperties& device) {
  for (const std::string& path : device.locationPaths) {
    std::string location = FromLocationPath(path);
    if (!location.empty()) return location;
  }
  std::string location = FromLocationInfo(device.locationInfo);
  if (!location.empty()) return location;
  return FromInstanceId(device.instanceId);
}

}  // namespace ombrix
