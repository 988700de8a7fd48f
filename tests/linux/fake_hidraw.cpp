#include "fake_hidraw.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ombrix::testing {
namespace {

constexpr std::size_t kReportSize = 64;
constexpr std::chrono::seconds kReaderBound{5};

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
  // HID_PHYS ends in the interface number, as the kernel writes it for USB; programs that have
  // no usb_interface parent to read (Wine's bus driver) take it from there.
  const std::string phys = node.usbInterface
                               ? "usb-0000:00:14.0-" + std::to_string(node.number + 1) + "/input" +
                                     std::to_string(std::stoul(*node.usbInterface, nullptr, 16))
                               : "00:00:00:00:00:00";
  tree += "P: " + paths[at++] + "\nE: SUBSYSTEM=hid\nE: HID_ID=" + (node.usbInterface ? "0003" : "0005") + ":0000" +
          Hex4(node.vendorId, true) + ":0000" + Hex4(node.productId, true) + "\nE: HID_NAME=Fake " + n +
          "\nE: HID_PHYS=" + phys + "\nE: HID_UNIQ=" + Hex4(node.number + 1, false) + "\n\n";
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

// The boot interface's report descriptor: one vendor-defined collection with input report 2
// and output report 0x81, 63 data bytes each (64-byte reports with their id).
constexpr std::uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page (vendor-defined 0xFF00)
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection (application)
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8
    0x95, 0x3F,        //   report count 63
    0x85, 0x02,        //   report id 2
    0x09, 0x02,        //   usage 2
    0x81, 0x02,        //   input (data, variable, absolute)
    0x85, 0x81,        //   report id 0x81
    0x09, 0x03,        //   usage 3
    0x91, 0x02,        //   output (data, variable, absolute)
    0xC0,              // end collection
};

// Copies `bytes` to the ioctl's argument and completes it; EFAULT when the argument is unreadable.
void CompleteWith(UMockdevIoctlClient* client, const void* bytes, std::size_t size) {
  GError* error = nullptr;
  UMockdevIoctlData* data = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, size, &error);
  if (data == nullptr) {
    g_clear_error(&error);
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return;
  }
  std::memcpy(data->data, bytes, size);
  umockdev_ioctl_client_complete(client, 0, 0);
  g_object_unref(data);
}

// Runs on the testbed's own thread for every ioctl on the node; answers HIDIOCGRAWINFO and the
// report descriptor's size and bytes.
gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer userData) {
  const gulong request = umockdev_ioctl_client_get_request(client);
  if (request == HIDIOCGRDESCSIZE) {
    const int size = sizeof kReportDescriptor;
    CompleteWith(client, &size, sizeof size);
    return TRUE;
  }
  if (request == HIDIOCGRDESC) {
    hidraw_report_descriptor descriptor{};
    descriptor.size = sizeof kReportDescriptor;
    std::memcpy(descriptor.value, kReportDescriptor, sizeof kReportDescriptor);
    CompleteWith(client, &descriptor, sizeof descriptor);
    return TRUE;
  }
  if (request != HIDIOCGRAWINFO) return FALSE;
  const auto packed = reinterpret_cast<std::uintptr_t>(userData);
  hidraw_devinfo answer{};
  answer.bustype = static_cast<__u32>(packed >> 32);
  answer.vendor = static_cast<__s16>(packed >> 16 & 0xFFFF);
  answer.product = static_cast<__s16>(packed & 0xFFFF);
  CompleteWith(client, &answer, sizeof answer);
  return TRUE;
}

}  // namespace

FakeHidrawBed::FakeHidrawBed() : m_bed(umockdev_testbed_new()) {}

FakeHidrawBed::~FakeHidrawBed() {
  for (const int fd : m_readerEnds) close(fd);
  g_object_unref(m_bed);
  for (UMockdevIoctlBase* handler : m_handlers) g_object_unref(handler);
}

bool FakeHidrawBed::AttachIoctl(const FakeNode& node, GError*& error) {
  UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
  m_handlers.push_back(handler);
  const std::uint32_t bus = node.usbInterface ? 3 : 5;  // BUS_USB, BUS_BLUETOOTH
  g_signal_connect(handler, "handle-ioctl", G_CALLBACK(HandleIoctl), PackRawInfo(bus, node.vendorId, node.productId));
  const std::string devnode = "/dev/hidraw" + std::to_string(node.number);
  if (umockdev_testbed_attach_ioctl(m_bed, devnode.c_str(), handler, &error)) return true;
  std::fprintf(stderr, "testbed ioctl: %s\n", error ? error->message : "?");
  g_clear_error(&error);
  return false;
}

bool FakeHidrawBed::Add(const FakeNode& node) {
  std::vector<std::string> paths = DevicePaths(node);
  const bool withUsbDevice = node.usbInterface && m_usbDevices.insert("/sys" + paths.front()).second;
  GError* error = nullptr;
  // The handler is attached before the node exists: the testbed announces a node as it adds it,
  // and a program that opens it on that announcement (Wine's bus driver does, at once) would
  // otherwise hold a descriptor the handler never sees.
  if (node.answersRawInfo && !AttachIoctl(node, error)) return false;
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
  return true;
}

void FakeHidrawBed::Uevent(unsigned number, const char* action) {
  umockdev_testbed_uevent(m_bed, m_sysPaths.at(number).back().c_str(), action);
}

void FakeHidrawBed::Unplug(unsigned number, bool hangUp) {
  // The device end goes first: the program's descriptor then sees the hang-up, as an open
  // hidraw node does when its device leaves. The testbed keeps the descriptor number and
  // closes it at its end, so the number is kept taken, by /dev/null, rather than freed.
  const int deviceEnd = hangUp ? DeviceEnd(number) : -1;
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

int FakeHidrawBed::ReaderEnd(unsigned number) {
  const char* root = std::getenv("UMOCKDEV_DIR");
  if (root == nullptr) return -1;
  const std::string node = std::string(root) + "/dev/hidraw" + std::to_string(number);
  char terminal[256];
  const ssize_t length = readlink(node.c_str(), terminal, sizeof terminal - 1);
  if (length <= 0) return -1;
  terminal[length] = '\0';
  const int fd = open(terminal, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) m_readerEnds.push_back(fd);
  return fd;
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

FakeBootLoader::FakeBootLoader(int deviceEnd, Answer answer, int readerEnd)
    : m_fd(deviceEnd), m_readerEnd(readerEnd), m_answer(std::move(answer)), m_thread([this] { Run(); }) {}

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
      if (m_readerEnd < 0) {
        Write(answer->data(), answer->size());
      } else {
        for (std::size_t at = 0; at < answer->size() && !m_stop; at += kReportSize) {
          // Bounded: a reader that takes nothing more gets the rest all the same. The bound is
          // well above the moment a busy reader (Wine's bus driver on a loaded machine) takes
          // to come back for the next report: one read of two reports crashes that reader.
          const auto deadline = std::chrono::steady_clock::now() + kReaderBound;
          while (!ReaderHasTakenAll() && !m_stop && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          Write(answer->data() + at, std::min(kReportSize, answer->size() - at));
        }
      }
    }
    request.clear();
  }
}

void FakeBootLoader::Write(const std::uint8_t* bytes, std::size_t size) {
  std::size_t written = 0;
  while (written < size && !m_stop) {
    const ssize_t w = write(m_fd, bytes + written, size - written);
    if (w > 0) written += static_cast<std::size_t>(w);
    else if (errno != EINTR && errno != EAGAIN) break;
  }
}

// What is written to the device end reaches the terminal's input queue a moment later, through
// the kernel's flip buffer, and FIONREAD counts only what has arrived: a report still on its way
// would count as taken, and the next one written at once would wait in the queue beside it, for
// one read to take both. poll() on the terminal pushes what is on its way into the queue first
// when the queue is empty, so FIONREAD afterwards counts it.
bool FakeBootLoader::ReaderHasTakenAll() const {
  pollfd pfd{m_readerEnd, POLLIN, 0};
  if (poll(&pfd, 1, 0) < 0) return true;
  if ((pfd.revents & POLLIN) != 0) return false;
  int waiting = 0;
  return ioctl(m_readerEnd, FIONREAD, &waiting) != 0 || waiting == 0;
}

}  // namespace ombrix::testing
