// Matching a controller's scripted faults against a report and counting the ones that fire.
#include "sim/sim_faults.h"

#include <optional>

#include "sim/sim_boot_loader.h"

namespace ombrix::sim {

namespace {

// The flash address a report is about: param2 of erase and write, the first data word of the
// CRC request. Other reports carry none.
std::optional<std::uint32_t> AddressOf(const Report& report) {
  switch (GetLe32(&report[command_report::command])) {
    case sim_command::eraseFlash:
    case sim_command::writeFirmware:
      return GetLe32(&report[command_report::param2]);
    case sim_command::compareBlockCrc:
      return GetLe32(&report[command_report::data]);
    default:
      return std::nullopt;
  }
}

bool Matches(const Fault& fault, const Report& report) {
  if (fault.command && *fault.command != GetLe32(&report[command_report::command])) return false;
  const bool narrowed = fault.addressFrom != 0 || fault.addressTo != 0xFFFFFFFF;
  if (!narrowed) return true;
  // A fault narrowed to an address range never hits a report that carries no address.
  const std::optional<std::uint32_t> address = AddressOf(report);
  return address && *address >= fault.addressFrom && *address < fault.addressTo;
}

}  // namespace

std::vector<Fault> FaultScript::Fire(const Report& report, Stage stage) {
  std::vector<Fault> firing;
  for (Scripted& scripted : m_faults) {
    const bool writeStage = scripted.fault.kind == FaultKind::WriteStaysPending;
    if (writeStage != (stage == Stage::Write) || !Matches(scripted.fault, report)) continue;
    const int index = scripted.seen++;  // 0-based among the matching reports
    const bool begun = index >= scripted.fault.after;
    const bool within = scripted.fault.times < 0 || static_cast<long long>(index) <
                                                                static_cast<long long>(scripted.fault.after) + scripted.fault.times;
    if (begun && within) firing.push_back(scripted.fault);
  }
  return firing;
}

}  // namespace ombrix::sim
