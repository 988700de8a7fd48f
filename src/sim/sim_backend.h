#pragma once
// A HidBackend whose interfaces are simulated controllers and decoys: the list, the opens and
// the report I/O behave as the real backends do, on the clock of the simulation.
#include <cstdint>
#include <map>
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

  // Adds an interface at the next index. A decoy opens but answers nothing.
  void AddController(SimController& controller, std::string path);
  void AddDecoy(std::string path, std::uint16_t vendorId, std::uint16_t productId);
  // The usual bus around one controller: decoys with another id on "mi_00", the boot ids on
  // "MI_02", another vendor on "mi_02", then the controller on "...&mi_02#...".
  void AddStandardBus(SimController& controller);

  // List faults.
  void SetListUnavailable(bool unavailable);
  void FailAllocationAt(std::uint32_t index);
  void FailDetailAt(std::uint32_t index);
  void FailOpen(const std::string& path);

  // Book-keeping for tests.
  int OpenHandleCount() const;                  // opened and not yet closed
  std::vector<std::string> OpenedPaths() const; // every Open, in order
  std::set<std::uint32_t> ExaminedIndices() const;  // every index GetInterface was asked for
  int PendingWritesCancelled() const;

  // HidBackend
  std::unique_ptr<InterfaceList> ListInterfaces() override;
  DeviceHandle Open(const std::string& path) override;
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override;
  void Close(DeviceHandle device) override;
  IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override;
  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
};

}  // namespace ombrix::sim
