#pragma once
// A HidBackend whose interfaces are simulated controllers and decoys: the list, the opens and
// the report I/O behave as the real backends do, on the clock of the simulation.
//
// - The list is a snapshot: a controller that is off the bus when it is taken is not in it,
//   and the interfaces after it move up one index, as in a real device set.
// - Handles are small positive numbers, never reused within one backend. A handle belongs to
//   one enumeration of its controller: once the controller has left the bus (unplugged or
//   restarted) the handle answers Gone for good, even after the controller is back.
// - Every open handle of a controller receives every answer, as HID input reports reach every
//   handle of an interface; each keeps the last 32 it has not read.
// - Waits pass on the backend's clock, in slices of at most 20 ms, so a read under real time
//   notices an answer that another thread's write caused without waiting out its timeout.
// - Every interface of a controller is listed with its own plain name ("sim-1/if2"), its USB
//   interface number and the controller's location (SimConfig), which stays the same across
//   its restarts; a decoy is listed as it was added.
// - Thread-safe; an InterfaceList or PendingWrite it gave out must not outlive it.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ports/hid_backend.h"
#include "sim/sim_controller.h"

namespace ombrix::sim {

class SimBackend final : public HidBackend {
 public:
  explicit SimBackend(Clock& clock);

  // Adds an interface at the next index: the controller's boot loader, listed as USB interface
  // 2 at the controller's location, its ids not listed (they are read once it is open).
  void AddController(SimController& controller, std::string path);
  // Adds an interface at the next index that opens, tells `vendorId` and `productId` and
  // answers nothing. `listed` is what the list says of it.
  void AddDecoy(InterfaceDescription listed, std::uint16_t vendorId, std::uint16_t productId);
  // The name of interface `interfaceNumber` of the device `device`: "sim-1/if2".
  static std::string InterfacePath(const std::string& device, std::uint8_t interfaceNumber);
  // The name of a controller's boot loader interface, which AddStandardBus and
  // AddControllerDevice give it: "<location>/if2".
  static std::string BootLoaderPath(const SimController& controller);
  // The usual bus around one controller, indices 0 to 4: another product of the vendor on its
  // interface 0 ("usb-e7a3-0a11/if0"); the controller's own interface 0 ("sim-1/if0", boot ids;
  // it comes and goes with the controller); the boot ids over Bluetooth, with no USB interface
  // number ("bt-e7a3-c3a7"); another vendor (0x1209) with the boot product id on its interface 2
  // ("usb-1209-c3a7/if2"); then the controller ("sim-1/if2"). Only the last one answers. The
  // decoys have no location.
  void AddStandardBus(SimController& controller);
  // A further controller as a USB device of its own, at the next two indices: its interface 0
  // (boot ids, answers nothing) and its boot loader on interface 2. The names follow the
  // controller's location, which must be its own on the bus (SimBus sees to that).
  void AddControllerDevice(SimController& controller);

  // List faults.
  void SetListUnavailable(bool unavailable);
  void FailAllocationAt(std::uint32_t index);
  void FailDetailAt(std::uint32_t index);
  // Open of `path` fails with `error` (its kind never None), as a system that refuses it would.
  void FailOpen(const std::string& path, const HidError& error = {.kind = HidError::Kind::NotFound});

  // Book-keeping for tests.
  int OpenHandleCount() const;                  // opened and not yet closed
  std::vector<std::string> OpenedPaths() const; // every Open, in order
  std::set<std::uint32_t> ExaminedIndices() const;  // every index GetInterface was asked for
  int PendingWritesCancelled() const;

  // HidBackend
  std::unique_ptr<InterfaceList> ListInterfaces() override;

 private:
  // A path that FailOpen named fails with the error it gave; one that no interface has is
  // NotFound, and so is a controller's interface while the controller is off the bus.
  DeviceHandle OpenPath(const std::string& path, HidError& error) override;
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override;
  void Close(DeviceHandle device) override;
  IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override;
  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
  // Empties the handle's own queue; the controller's other handles keep theirs.
  void DiscardInput(DeviceHandle device) override;

  struct Interface {
    InterfaceDescription listed;  // what the list says of it
    SimController* controller;    // the device it belongs to; null for a decoy of its own
    std::uint16_t vendorId;       // what GetAttributes tells
    std::uint16_t productId;
    bool bootLoader;              // false: a decoy, or another interface of the controller
  };
  struct OpenHandle {
    const Interface* interface;
    std::uint64_t generation = 0;  // the controller's enumeration it was opened in
    std::size_t cursor = 0;        // its place in the controller's answers; the controller guards it
  };
  class List;
  class HeldWrite;

  void AddInterface(Interface interface);
  // An interface of the controller's device other than its boot loader: boot ids, no answers.
  void AddOtherInterface(SimController& controller, std::uint8_t interfaceNumber);
  std::shared_ptr<OpenHandle> FindHandle(DeviceHandle device) const;
  // False when the handle's device has left the bus since the handle was opened.
  static bool Alive(const OpenHandle& handle);
  void Wait(std::chrono::milliseconds duration);
  void NoteExamined(std::uint32_t index);
  void NoteCancelled();

  Clock& m_clock;
  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<Interface>> m_interfaces;
  std::map<DeviceHandle, std::shared_ptr<OpenHandle>> m_handles;
  DeviceHandle m_nextHandle = 1;
  bool m_listUnavailable = false;
  std::set<std::uint32_t> m_failAllocation;
  std::set<std::uint32_t> m_failDetail;
  std::map<std::string, HidError> m_failOpen;
  std::vector<std::string> m_openedPaths;
  std::set<std::uint32_t> m_examined;
  int m_cancelled = 0;
};

}  // namespace ombrix::sim
