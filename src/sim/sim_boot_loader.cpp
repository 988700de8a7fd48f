// The simulated boot loader's handling of one report: its frame checked, its command run.
#include "sim/sim_boot_loader.h"

#include <span>

#include "firmware/crc16.h"

namespace ombrix::sim {

namespace {

constexpr std::uint8_t kMarker = 0x05;
constexpr std::uint16_t kCrcOfNothing = 0xFFFF;

// Low byte first: 0xC3BE becomes BE C3.
std::vector<std::uint8_t> Le16Data(std::uint16_t value) {
  std::vector<std::uint8_t> data(2);
  PutLe16(data.data(), value);
  return data;
}

}  // namespace

// Both ids start from the config but are live state afterwards: a completed restart may replace
// them.
SimBootLoader::SimBootLoader(const SimConfig& config)
    : flash(config.flashSize), version(config.version), reportedProductId(config.reportedProductId) {}

// The echo is filled in before the first check, so even a rejected frame's answer names its
// command. The version request branches off before length and crc are read, and Run comes last,
// once both have passed.
CommandResult SimBootLoader::Execute(const Report& report, Tamper tamper) {
  CommandResult result;
  const std::uint32_t command = GetLe32(&report[command_report::command]);
  // The version request 0x00012100 is echoed as 0x2100.
  result.echo = static_cast<std::uint16_t>(command);
  if (report[command_report::reportId] != kCommandReportId || report[command_report::marker] != kMarker) {
    result.status = SimStatus::BadFrame;
    return result;
  }
  if (command == kVersionRequestCommand) {
    // Its own framing: no length, no CRC. A refusal is answered like any refused command.
    if (tamper == Tamper::Refuse) result.status = SimStatus::Refused;
    if (tamper == Tamper::Busy) result.status = SimStatus::Busy;
    // A refused version request leaves versionAnswer false and data empty, so it goes out in the
    // ordinary answer form, status word included.
    if (result.status != SimStatus::Ok) return result;
    result.versionAnswer = true;
    result.data.resize(4);
    PutLe32(result.data.data(), version);
    return result;
  }
  const std::uint16_t length = GetLe16(&report[command_report::length]);
  // Has to precede the CRC, because length sets how much of the report the subspan below covers.
  if (length > kMaxReportData) {
    result.status = SimStatus::BadFrame;
    return result;
  }
  const std::uint16_t crc = GetLe16(&report[command_report::crc]);
  // RestartDevice goes out with length 8 but no data, so its crc is that of no bytes: the boot
  // loader takes it in exactly that form and checks no data for it.
  const std::uint16_t expected = command == sim_command::restartDevice
                                     ? kCrcOfNothing
                                     : Crc16(std::span(report).subspan(command_report::data, length));
  if (crc != expected) {
    result.status = SimStatus::BadCrc;
    return result;
  }
  result.status = Run(command, report, tamper, result);
  return result;
}

// Relies on Execute having checked the frame, length and CRC. Within a case the form check comes
// first, then the injected refusal, then the effect, so a refused command changes nothing and a
// malformed one stays BadFrame.
SimStatus SimBootLoader::Run(std::uint32_t command, const Report& report, Tamper tamper, CommandResult& result) {
  const std::uint16_t length = GetLe16(&report[command_report::length]);
  const std::uint32_t param1 = GetLe32(&report[command_report::param1]);
  const std::uint32_t param2 = GetLe32(&report[command_report::param2]);
  const std::uint8_t* data = &report[command_report::data];
  const auto refusal = [tamper]() -> SimStatus {
    return tamper == Tamper::Refuse ? SimStatus::Refused : tamper == Tamper::Busy ? SimStatus::Busy : SimStatus::Ok;
  };
  switch (command) {
    case sim_command::beginUpdate:
      if (refusal() != SimStatus::Ok) return refusal();
      ++begins;
      return SimStatus::Ok;
    case sim_command::eraseFlash: {
      if (refusal() != SimStatus::Ok) return refusal();
      const SimStatus status = flash.EraseBlock(param2);
      // Listed only after success; a block erased twice appears twice.
      if (status == SimStatus::Ok) erasedBlocks.push_back(param2);
      return status;
    }
    case sim_command::writeFirmware: {
      // param1 has to repeat the length. Turning away an empty piece also keeps piece[0] below
      // valid.
      if (length == 0 || param1 != length) return SimStatus::BadFrame;
      if (refusal() != SimStatus::Ok) return refusal();
      std::vector<std::uint8_t> piece(data, data + length);
      // The CRC has already passed on the bytes received, so BadCrc cannot report this: 0x40 is
      // simply programmed as 0x41.
      if (tamper == Tamper::CorruptWrite) piece[0] ^= 0x01;  // one bit lands wrong
      return flash.Program(param2, piece);
    }
    case sim_command::compareBlockCrc: {
      if (length != 12) return SimStatus::BadFrame;
      if (refusal() != SimStatus::Ok) return refusal();
      std::uint16_t crc = 0;
      const SimStatus status = flash.RegionCrc(GetLe32(data), GetLe32(data + 4), crc);
      if (status == SimStatus::Ok) result.data = Le16Data(crc);
      return status;
    }
    case sim_command::endUpdate:
      if (length != 8) return SimStatus::BadFrame;
      if (refusal() != SimStatus::Ok) return refusal();
      // Recorded only; the running version changes when the controller comes back from a restart.
      endedSize = GetLe32(data);
      endedVersion = GetLe32(data + 4);
      return SimStatus::Ok;
    case sim_command::restartDevice:
      if (refusal() != SimStatus::Ok) return refusal();
      result.restart = true;
      return SimStatus::Ok;
    case sim_command::getDevicePid:
      if (refusal() != SimStatus::Ok) return refusal();
      result.data = Le16Data(reportedProductId);
      return SimStatus::Ok;
    default:
      // refusal() is not asked here, so an unknown code stays BadCommand even under a Refuse or
      // Busy fault.
      return SimStatus::BadCommand;
  }
}

}  // namespace ombrix::sim
