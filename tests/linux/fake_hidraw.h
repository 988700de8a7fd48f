#pragma once
// umockdev fixtures for the hidraw backend: a testbed with hidraw nodes under their HID parent
// and (for USB) their usb_interface, HIDIOCGRAWINFO answered from the node's ids, and a boot
// loader played by a thread on the device end of a node.
//
// Each test makes its own testbed (umockdev cannot re-create a node name in one testbed, and
// a reused pty number can trip it). Only nodes the testbed made are ever opened.
#include <umockdev.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ombrix::testing {

using Report = std::vector<std::uint8_t>;

// One hidraw node of the fake tree.
struct FakeNode {
  unsigned number = 0;  // /dev/hidraw<number>
  std::uint16_t vendorId = 0xE7A3;
  std::uint16_t productId = 0xC3A7;
  // bInterfaceNumber as sysfs writes it (hexadecimal text); nullopt: not on USB (Bluetooth).
  std::optional<std::string> usbInterface = "02";
  // Whether the testbed answers HIDIOCGRAWINFO and the report descriptor's ioctls on the node.
  bool answersRawInfo = true;
  // The USB device's name in sysfs, its port path; empty: "1-<number + 1>". Nodes on the same
  // port are interfaces of one USB device; it goes when the node that added it is unplugged.
  std::string port{};
};

class FakeHidrawBed {
 public:
  FakeHidrawBed();
  ~FakeHidrawBed();
  FakeHidrawBed(const FakeHidrawBed&) = delete;
  FakeHidrawBed& operator=(const FakeHidrawBed&) = delete;

  // Adds the node with its parents; udev sees "add" events for each. False on failure.
  bool Add(const FakeNode& node);
  // Sends a udev event for the node's hidraw device ("remove", "change").
  void Uevent(unsigned number, const char* action);
  // Takes the node away as an unplug does: its device end hangs up, udev hears "remove",
  // the node and its parents leave sysfs. Stop a FakeBootLoader on the node first.
  // Without `hangUp` the device end stays open and quiet until the testbed goes: a reader
  // learns of the unplug from udev alone (Wine's bus driver must not see a hang-up).
  void Unplug(unsigned number, bool hangUp = true);
  // The device end of the node (owned by the testbed).
  int DeviceEnd(unsigned number);
  // A descriptor of the node's own end, the terminal a program opens as /dev/hidraw<number>,
  // for a FakeBootLoader to see what its reader has not taken yet. Kept open until the testbed
  // goes: once the terminal's last descriptor closes the kernel hands its number out again, and
  // umockdev cannot make a new node on a terminal number it has used. -1 when it cannot open.
  int ReaderEnd(unsigned number);
  // Adds a device of another subsystem (an input device) to check filters.
  bool AddOtherDevice();

 private:
  bool AttachIoctl(const FakeNode& node, GError*& error);
  UMockdevTestbed* m_bed;
  // Per node, the sysfs paths of the node and its parents, parents first.
  std::map<unsigned, std::vector<std::string>> m_sysPaths;
  std::set<std::string> m_usbDevices;  // the USB devices added, by sysfs path
  std::vector<UMockdevIoctlBase*> m_handlers;
  std::vector<int> m_readerEnds;
};

// The boot loader on the device end of a node: reads 64-byte requests and writes what
// `answer` returns for each (nothing for nullopt). Stops and joins when it goes.
//
// An answer of several reports is written at once, unless `readerEnd` (an open descriptor of
// the node's terminal) is given: then each report waits until the reader has taken the one
// before, so that every read returns one report, as hidraw's do.
class FakeBootLoader {
 public:
  using Answer = std::function<std::optional<Report>(const Report& request)>;
  FakeBootLoader(int deviceEnd, Answer answer, int readerEnd = -1);
  ~FakeBootLoader();
  FakeBootLoader(const FakeBootLoader&) = delete;
  FakeBootLoader& operator=(const FakeBootLoader&) = delete;

  std::vector<Report> Requests() const;

  // Answers command 8 (the product id query) with id 0xC3BE, as the boot loader does;
  // ignores every other request.
  static std::optional<Report> AnswerProductId(const Report& request);

 private:
  void Run();
  void Write(const std::uint8_t* bytes, std::size_t size);
  bool ReaderHasTakenAll() const;
  int m_fd;
  int m_readerEnd;
  Answer m_answer;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::vector<Report> m_requests;
  std::thread m_thread;
};

}  // namespace ombrix::testing
