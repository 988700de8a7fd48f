#pragma once
// What the simulated boot loader does with one report it received: it checks the frame, runs
// the command against its flash and its recorded state, and says what to answer. Time, the bus
// and the delivery of answers belong to SimController.
#include <cstdint>
#include <optional>
#include <vector>

#include "device/reports.h"
#include "sim/sim_controller.h"
#include "sim/sim_flash.h"

namespace ombrix::sim {

// Command codes the boot loader knows. The simulator keeps its own copy of the protocol's
// numbers rather than the host's, so a wrong code on the host side fails against it instead of
// being mirrored.
namespace sim_command {
inline constexpr std::uint32_t writeFirmware = 3;
inline constexpr std::uint32_t eraseFlash = 4;
inline constexpr std::uint32_t restartDevice = 7;
inline constexpr std::uint32_t getDevicePid = 8;
inline constexpr std::uint32_t beginUpdate = 0xC1;
inline constexpr std::uint32_t compareBlockCrc = 0xC3;
inline constexpr std::uint32_t endUpdate = 0xC4;
}  // namespace sim_command

struct CommandResult {
  bool versionAnswer = false;  // answer in the version request's own form, data = version value
  SimStatus status = SimStatus::Ok;
  std::uint16_t echo = 0;           // low 16 bits of the command field received
  std::vector<std::uint8_t> data;   // answer data, at most 46 bytes
  bool restart = false;             // an accepted RestartDevice
};

// How an injected fault bends the command (see FaultKind).
enum class Tamper { None, Refuse, Busy, CorruptWrite };

class SimBootLoader {
 public:
  explicit SimBootLoader(const SimConfig& config);

  CommandResult Execute(const Report& report, Tamper tamper);

  SimFlash flash;
  std::uint32_t version;
  std::uint16_t reportedProductId;
  std::optional<std::uint32_t> endedSize;
  std::optional<std::uint32_t> endedVersion;
  std::vector<std::uint32_t> erasedBlocks;
  int begins = 0;

 private:
  SimStatus Run(std::uint32_t command, const Report& report, Tamper tamper, CommandResult& result);
};

}  // namespace ombrix::sim
