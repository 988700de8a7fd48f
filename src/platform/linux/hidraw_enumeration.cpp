// The hidraw nodes present, as libudev and sysfs describe them, and a path looked up among them.
#include "platform/linux/hidraw_enumeration.h"

#include <libudev.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace ombrix::linux_platform {
namespace {

constexpr std::string_view kDevPrefix = "/dev/";
constexpr std::string_view kHidrawName = "hidraw";
// USB allows 7 tiers of hubs: "<bus>-" and at most 7 port numbers stay far below this.
constexpr std::size_t kMaxLocationLength = 64;

// Parses the whole of `text` as a number in `base`; false on anything else.
bool ParseWhole(std::string_view text, int base, unsigned long& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  return ec == std::errc() && ptr == end;
}

// "hidraw<N>": N decimal, no sign, no leading zero.
std::optional<unsigned> HidrawNumber(std::string_view sysname) {
  if (sysname.substr(0, kHidrawName.size()) != kHidrawName) return std::nullopt;
  const std::string_view digits = sysname.substr(kHidrawName.size());
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  unsigned long n = 0;
  if (digits.size() > 9 || !ParseWhole(digits, 10, n)) return std::nullopt;
  return static_cast<unsigned>(n);
}

// HID_ID is "<bus>:<vendor>:<product>", each hexadecimal (e.g. "0003:0000E7A3:0000C3A7").
bool ParseHidId(const char* hidId, std::uint16_t& vendorId, std::uint16_t& productId) {
  if (hidId == nullptr) return false;
  const std::string_view text(hidId);
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  unsigned long bus = 0;
  unsigned long vendor = 0;
  unsigned long product = 0;
  if (!ParseWhole(text.substr(0, first), 16, bus) || !ParseWhole(text.substr(first + 1, second - first - 1), 16, vendor) ||
      !ParseWhole(text.substr(second + 1), 16, product) || vendor > 0xFFFF || product > 0xFFFF) {
    return false;
  }
  vendorId = static_cast<std::uint16_t>(vendor);
  productId = static_cast<std::uint16_t>(product);
  return true;
}

// bInterfaceNumber of the usb_interface ancestor, which sysfs writes in hexadecimal ("02");
// nullopt when there is no such ancestor or its number cannot be read.
std::optional<std::uint8_t> UsbInterfaceNumber(udev_device* hidraw) {
  udev_device* usbInterface = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_interface");
  if (usbInterface == nullptr) return std::nullopt;
  const char* text = udev_device_get_sysattr_value(usbInterface, "bInterfaceNumber");
  unsigned long number = 0;
  if (text == nullptr || !ParseWhole(text, 16, number) || number > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(number);
}

// The name sysfs gives the USB device the node belongs to: "<bus>-<port>[.<port>...]", the
// same for as long as it stays in that port. Empty when the node is not on USB, or when the
// name is not what the kernel writes there (the location is shown and typed back by users).
std::string UsbLocation(udev_device* hidraw) {
  udev_device* usbDevice = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device");
  const char* sysname = usbDevice != nullptr ? udev_device_get_sysname(usbDevice) : nullptr;
  if (sysname == nullptr) return {};
  const std::string_view name(sysname);
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
  });
  if (name.empty() || name.size() > kMaxLocationLength || !plain) return {};
  return std::string(name);
}

}  // namespace

std::optional<std::string> HidrawSysnameOfPath(std::string_view path) {
  if (path.substr(0, kDevPrefix.size()) != kDevPrefix) return std::nullopt;
  const std::string_view sysname = path.substr(kDevPrefix.size());
  if (!HidrawNumber(sysname)) return std::nullopt;
  return std::string(sysname);
}

std::optional<HidrawInterface> DescribeHidraw(udev_device* hidraw) {
  const char* sysname = udev_device_get_sysname(hidraw);
  const char* devnode = udev_device_get_devnode(hidraw);
  if (sysname == nullptr || devnode == nullptr) return std::nullopt;
  const std::optional<unsigned> number = HidrawNumber(sysname);
  // Only "/dev/hidraw<N>" itself: a devnode elsewhere is nothing we would open.
  if (!number || std::string_view(devnode) != std::string(kDevPrefix) + sysname) return std::nullopt;

  HidrawInterface found;
  found.described.path = devnode;
  found.number = *number;
  if (udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr)) {
    UsbIds ids;
    if (ParseHidId(udev_device_get_property_value(hid, "HID_ID"), ids.vendorId, ids.productId))
      found.described.ids = ids;
    if (const char* name = udev_device_get_property_value(hid, "HID_NAME")) found.name = name;
  }
  found.described.interfaceNumber = UsbInterfaceNumber(hidraw);
  found.described.location = UsbLocation(hidraw);
  return found;
}

std::optional<std::vector<HidrawInterface>> EnumerateHidraw() {
  const UdevPtr context(udev_new());
  if (!context) return std::nullopt;
  const UdevEnumeratePtr enumerate(udev_enumerate_new(context.get()));
  if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
      udev_enumerate_scan_devices(enumerate.get()) < 0) {
    return std::nullopt;
  }
  std::vector<HidrawInterface> interfaces;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    // A node that went away since the scan simply is not listed.
    const UdevDevicePtr device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    if (!device) continue;
    if (std::optional<HidrawInterface> described = DescribeHidraw(device.get())) {
      interfaces.push_back(std::move(*described));
    }
  }
  std::sort(interfaces.begin(), interfaces.end(),
            [](const HidrawInterface& a, const HidrawInterface& b) { return a.number < b.number; });
  return interfaces;
}

LookupResult FindListedInterface(const std::string& path, HidrawInterface& found) {
  const std::optional<std::string> sysname = HidrawSysnameOfPath(path);
  if (!sysname) return LookupResult::NotOurs;
  const UdevPtr context(udev_new());
  if (!context) return LookupResult::NotPresent;
  const UdevDevicePtr device(udev_device_new_from_subsystem_sysname(context.get(), "hidraw", sysname->c_str()));
  if (!device) return LookupResult::NotPresent;
  std::optional<HidrawInterface> described = DescribeHidraw(device.get());
  if (!described || described->described.path != path) return LookupResult::NotOurs;
  found = std::move(*described);
  return LookupResult::Found;
}

}  // namespace ombrix::linux_platform
