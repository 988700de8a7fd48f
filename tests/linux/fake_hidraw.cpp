#include "fake_hidraw.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ombrix::testing {
namespace {

constexpr std::size_t kReportSize = 64;

std::string Hex4(unsigned value, bool upper) {
  char text[8];
  std::snprintf(text, sizeof text, upper ? "%04X" : "%04x", value);
  return text;
}

// The sysfs devices of one node, parents first: for USB the device, its interface, the HID
// device and the hidraw node; for Bluetooth (uhid) the HID device and the node.
std::vector<std::string> DevicePaths(const FakeNode& node) {
  const std::string bus = node.usbInterface ? "0003" : "0005";
  const std::string hidName =
      bus + ":" + Hex4(node.vendorId, true) + ":" + Hex4(node.productId, true) + "." + Hex4(node.number + 1, true);
  std::vector<std::string> paths;
  std::string parent = "/devices/virtual/misc/uhid";
  if (node.usbInterface) {
    const std::string port = node.port.empty() ? "1-" + std::to_string(node.number + 1) : node.port;
    paths.push_back("/devices/pci0000:00/0000:00:14.0/usb1/" + port);
    paths.push_back(paths.back() + "/" + port + ":1." + *node.usbInterface);
    parent = paths.back();
  }
  paths.push_back(parent + "/" + hidName);
  paths.push_back(paths.back() + "/hidraw/hidraw" + std::to_string(node.number));
  return paths;
}

// `withUsbDevice`: false when an earlier node on the same port has added the USB device.
std::string Tree(const FakeNode& node, const std::vector<std::string>& paths, bool withUsbDevice) {
  const std::string n = std::to_string(node.number);
  std::size_t at = 0;
  std::string tree;
  if (node.usbInterface) {
    if (withUsbDevice)
      tree += "P: " + paths[at] + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=" +
              Hex4(node.vendorId, false) + "\nA: idProduct=" + Hex4(node.productId, false) + "\n\n";
    ++at;
    tree += "P: " + paths[at++] + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=" +
            *node.usbInterface + "\n\n";
  }
  tree += "P: " + paths[at++] + "\nE: SUBSYSTEM=hid\nE: HID_ID=" + (node.usbInterface ? "0003" : "0005") + ":0000" +
          Hex4(node.vendorId, true) + ":0000" + Hex4(node.productId, true) + "\nE: HID_NAME=Fake " + n + "\n\n";
  tree += "P: " + paths[at] + "\nN: hidraw" + n + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw" + n +
          "\nA: dev=241:" + n + "\nL: device=../..\n";
  return tree;
}

// What HIDIOCGRAWINFO answers, carried in the handler's user data pointer itself: the handler
// runs on umockdev's own thread, and a value needs no memory shared with the test thread.
gpointer PackRawInfo(std::uint32_t bus, std::uint16_t vendorId, std::uint16_t productId) {
  return reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(bus) << 32 |
                                    static_cast<std::uintptr_t>(vendorId) << 16 | productId);
}

// Runs on the testbed's own thread for every ioctl on the node; answers HIDIOCGRAWINFO.
gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer userData) {
  if (umockdev_ioctl_client_get_request(client) != HIDIOCGRAWINFO) return FALSE;
  const auto packed = reinterpret_cast<std::uintptr_t>(userData);
  GError* error = nullptr;
  UMockdevIoctlData* info =
      umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(hidraw_devinfo), &error);
  if (info == nullptr) {
    g_clear_error(&error);
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return TRUE;
  }
  hidraw_devinfo answer{};
  answer.bustype = static_cast<__u32>(packed >> 32);
  answer.vendor = static_cast<__s16>(packed >> 16 & 0xFFFF);
  answer.product = static_cast<__s16>(packed & 0xFFFF);
  std::memcpy(info->data, &answer, sizeof answer);
  umockdev_ioctl_client_complete(client, 0, 0);
  g_object_unref(info);
  return TRUE;
}

}  // namespace

FakeHidrawBed::FakeHidrawBed() : m_bed(umockdev_testbed_new()) {}

FakeHidrawBed::~FakeHidrawBed() {
  g_object_unref(m_bed);
  for (UMockdevIoctlBase* handler : m_handlers) g_object_unref(handler);
}

bool FakeHidrawBed::Add(const FakeNode& node) {
  std::vector<std::string> paths = DevicePaths(node);
  const bool withUsbDevice = node.usbInterface && m_usbDevices.insert("/sys" + paths.front()).second;
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(m_bed, Tree(node, paths, withUsbDevice).c_str(), &error)) {
    std::fprintf(stderr, "testbed: %s\n", error ? error->message : "?");
    g_clear_error(&error);
    return false;
  }
  if (node.usbInterface && !withUsbDevice) paths.erase(paths.begin());  // not this node's to take away
  for (std::string& path : paths) path.insert(0, "/sys");
  m_sysPaths[node.number] = std::move(paths);
  // A program the test starts must not inherit the device end: while a copy of it is open
  // somewhere, taking the node away hangs nothing up.
  const int deviceEnd = DeviceEnd(node.number);
  if (deviceEnd >= 0) fcntl(deviceEnd, F_SETFD, fcntl(deviceEnd, F_GETFD) | FD_CLOEXEC);
  if (!node.answersRawInfo) return true;

  UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
  m_handlers.push_back(handler);
  const std::uint32_t bus = node.usbInterface ? 3 : 5;  // BUS_USB, BUS_BLUETOOTH
  g_signal_connect(handler, "handle-ioctl", G_CALLBACK(HandleIoctl), PackRawInfo(bus, node.vendorId, node.productId));
  const std::string devnode = "/dev/hidraw" + std::to_string(node.number);
  if (!umockdev_testbed_attach_ioctl(m_bed, devnode.c_str(), handler, &error)) {
    std::fprintf(stderr, "testbed ioctl: %s\n", error ? error->message : "?");
    g_clear_error(&error);
    return false;
  }
  return true;
}

void FakeHidrawBed::Uevent(unsigned number, const char* action) {
  umockdev_testbed_uevent(m_bed, m_sysPaths.at(number).back().c_str(), action);
}

void FakeHidrawBed::Unplug(unsigned number) {
  // The device end goes first: the program's descriptor then sees the hang-up, as an open
  // hidraw node does when its device leaves. The testbed keeps the descriptor number and
  // closes it at its end, so the number is kept taken, by /dev/null, rather than freed.
  const int deviceEnd = DeviceEnd(number);
  if (deviceEnd >= 0) {
    const int placeholder = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (placeholder >= 0) {
      dup2(placeholder, deviceEnd);
      close(placeholder);
    }
  }
  Uevent(number, "remove");
  // Bottom-up, as the kernel takes a device away: the node first, the USB device last.
  const std::vector<std::string>& paths = m_sysPaths.at(number);
  for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
    umockdev_testbed_remove_device(m_bed, path->c_str());
    m_usbDevices.erase(*path);
  }
}

int FakeHidrawBed::DeviceEnd(unsigned number) {
  const std::string devnode = "/dev/hidraw" + std::to_string(number);
  return umockdev_testbed_get_dev_fd(m_bed, devnode.c_str());
}

bool FakeHidrawBed::AddOtherDevice() {
  GError* error = nullptr;
  const bool added = umockdev_testbed_add_from_string(
      m_bed,
      "P: /devices/platform/i8042/serio0/input/input3/event3\nN: input/event3\nE: SUBSYSTEM=input\n"
      "E: DEVNAME=/dev/input/event3\nA: dev=13:67\n",
      &error);
  g_clear_error(&error);
  return added;
}

FakeBootLoader::FakeBootLoader(int deviceEnd, Answer answer)
    : m_fd(deviceEnd), m_answer(std::move(answer)), m_thread([this] { Run(); }) {}

FakeBootLoader::~FakeBootLoader() {
  m_stop = true;
  m_thread.join();
}

std::vector<Report> FakeBootLoader::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

std::optional<Report> FakeBootLoader::AnswerProductId(const Report& request) {
  if (request.size() != kReportSize || request[0] != 0x81 || request[2] != 8) return std::nullopt;
  Report answer(kReportSize, 0);
  answer[0] = 2;      // input report id
  answer[4] = 8;      // the command echoed
  answer[6] = 2;      // two data bytes
  answer[18] = 0xBE;  // 0xC3BE, little-endian
  answer[19] = 0xC3;
  return answer;
}

void FakeBootLoader::Run() {
  // The node is a pseudo-terminal, a byte stream: gather 64 bytes to one report.
  Report request;
  while (!m_stop) {
    pollfd pfd{m_fd, POLLIN, 0};
    if (poll(&pfd, 1, 10) <= 0 || (pfd.revents & POLLIN) == 0) continue;
    std::uint8_t bytes[kReportSize];
    const ssize_t n = read(m_fd, bytes, kReportSize - request.size());
    if (n <= 0) continue;
    request.insert(request.end(), bytes, bytes + n);
    if (request.size() < kReportSize) continue;
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(request);
    }
    // One answer at a time, whole: two answers written together could be read as one.
    if (const std::optional<Report> answer = m_answer(request)) {
      std::size_t written = 0;
      while (written < answer->size() && !m_stop) {
        const ssize_t w = write(m_fd, answer->data() + written, answer->size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        else if (errno != EINTR && errno != EAGAIN) break;
      }
    }
    request.clear();
  }
}

}  // namespace ombrix::testing
