#pragma once
// A controller on the standard bus, one open handle to it, and report builders, for the
// simulator's own tests.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device/reports.h"
#include "sim/sim_backend.h"
#include "firmware/crc16.h"
#include "sim/sim_controller.h"
#include "sim/virtual_clock.h"

namespace ombrix::sim::testing {

using std::chrono::milliseconds;

// A CommandReport with a correct CRC over `data` (crc 0xFFFF and `length` as given when no
// data is given).
inline Report Command(std::uint32_t command, std::uint16_t length, std::uint32_t param1, std::uint32_t param2,
                      const std::vector<std::uint8_t>& data = {}) {
  Report report{};
  report[0] = kCommandReportId;
  report[1] = 0x05;
  PutLe32(&report[command_report::command], command);
  PutLe16(&report[command_report::length], length);
  // The data must fit in the report behind this offset, as std::copy has no bound of its own.
  // Bytes it does not fill stay zero and are left out of the CRC.
  std::copy(data.begin(), data.end(), report.begin() + command_report::data);
  PutLe16(&report[command_report::crc], Crc16(data));
  PutLe32(&report[command_report::param1], param1);
  PutLe32(&report[command_report::param2], param2);
  return report;
}

inline Report Erase(std::uint32_t address) { return Command(4, 0, 0, address); }
inline Report Write(std::uint32_t address, const std::vector<std::uint8_t>& piece) {
  return Command(3, static_cast<std::uint16_t>(piece.size()), static_cast<std::uint32_t>(piece.size()), address,
                 piece);
}
inline Report CrcRequest(std::uint32_t address, std::uint32_t length) {
  // Address and length take the first eight bytes, little-endian; the last four stay zero but
  // count in the CRC. A length of 4096 gives 00 10 00 00 at offset 4.
  std::vector<std::uint8_t> data(12, 0);
  PutLe32(&data[0], address);
  PutLe32(&data[4], length);
  return Command(0xC3, 12, 0, 0, data);
}
inline Report EndUpdate(std::uint32_t size, std::uint32_t version) {
  std::vector<std::uint8_t> data(8);
  PutLe32(&data[0], size);
  PutLe32(&data[4], version);
  return Command(0xC4, 8, 8, 0, data);
}
inline Report Restart() { return Command(7, 8, 8, 0); }  // length 8, no data: crc 0xFFFF
inline Report PidRequest() { return Command(8, 0, 0, 0); }
inline Report VersionRequest() {
  Report report{};
  const std::uint8_t head[] = {0x81, 0x05, 0x00, 0x21, 0x01};
  std::memcpy(report.data(), head, sizeof head);
  return report;
}

inline std::uint16_t Status(const Report& answer) { return GetLe16(&answer[response_report::zeroWord]); }
inline std::uint16_t Echo(const Report& answer) { return GetLe16(&answer[response_report::command]); }
inline std::uint16_t AnswerLength(const Report& answer) { return GetLe16(&answer[response_report::length]); }
inline std::uint16_t AnswerWord(const Report& answer) { return GetLe16(&answer[response_report::data]); }

class SimFixture : public ::testing::Test {
 protected:
  explicit SimFixture(SimConfig config = {}) : controller(clock, config), backend(clock) {
    backend.AddStandardBus(controller);
    // Opened in the body, after AddStandardBus, because the controller must be on the bus before
    // its path can be found.
    handle = OpenController();
  }

  std::string ControllerPath() const {
    return SimBackend::BootLoaderPath(controller);
  }
  HidDevice OpenController() { return backend.Open(ControllerPath()).device; }

  IoStatus Send(const Report& report) { return Send(report, handle); }
  IoStatus Send(const Report& report, const HidDevice& device) {
    std::unique_ptr<PendingWrite> pending;
    return device.Write(report, milliseconds{10}, pending);
  }
  // The next report the fixture's own device receives within `timeout`, if any.
  std::optional<Report> Receive(milliseconds timeout = milliseconds{3000}) { return Receive(handle, timeout); }
  // The same for `device`.
  std::optional<Report> Receive(const HidDevice& device, milliseconds timeout = milliseconds{3000}) {
    Report answer{};
    if (device.Read(answer, timeout) != IoStatus::Done) return std::nullopt;
    return answer;
  }
  // One request and the next report that comes back.
  std::optional<Report> Ask(const Report& report) {
    if (Send(report) != IoStatus::Done) return std::nullopt;
    return Receive();
  }
  std::uint16_t StatusOf(const Report& report) {
    const std::optional<Report> answer = Ask(report);
    EXPECT_TRUE(answer.has_value());
    return answer ? Status(*answer) : 0xFFFF;
  }

  VirtualClock clock;
  SimController controller;
  SimBackend backend;
  HidDevice handle;  // the controller, opened as the fixture starts
};

}  // namespace ombrix::sim::testing
