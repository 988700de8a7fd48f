// Building command reports and reading answers: acceptance, refusal status and the answer's data.
#include "device/reports.h"

#include <algorithm>
#include <cstring>

#include "firmware/crc16.h"

namespace ombrix {

Report BuildCommandReport(std::uint32_t command, std::uint16_t length, std::uint32_t param1,
                          std::uint32_t param2, const std::uint8_t* data) {
  Report report{};  // the bytes behind the data carry no meaning; we send zeros there
  report[command_report::reportId] = kCommandReportId;
  report[command_report::marker] = 0x05;
  PutLe32(&report[command_report::command], command);
  // The length goes out as the caller gives it, also with no data (the restart command says 8
  // and sends nothing).
  PutLe16(&report[command_report::length], length);
  PutLe32(&report[command_report::param1], param1);
  PutLe32(&report[command_report::param2], param2);
  std::uint16_t crc = 0xFFFF;  // Crc16 of no bytes
  if (data != nullptr) {
    // Callers keep to 46 bytes; the copy never runs past the report even if one did not.
    const std::size_t count = std::min<std::size_t>(length, kMaxReportData);
    std::memcpy(&report[command_report::data], data, count);
    crc = Crc16(std::span<const std::uint8_t>(&report[command_report::data], count));
  }
  PutLe16(&report[command_report::crc], crc);
  return report;
}

bool IsAcceptedResponse(const Report& answer, std::uint32_t command) {
  return answer[response_report::reportId] == kResponseReportId &&
         GetLe16(&answer[response_report::zeroWord]) == 0 &&
         GetLe16(&answer[response_report::command]) == static_cast<std::uint16_t>(command & 0xFFFF);
}

std::uint16_t RefusalStatus(const Report& answer, std::uint32_t command) {
  const bool ours = answer[response_report::reportId] == kResponseReportId &&
                    GetLe16(&answer[response_report::command]) == static_cast<std::uint16_t>(command & 0xFFFF);
  return ours ? GetLe16(&answer[response_report::zeroWord]) : 0;
}

void CopyResponseData(const Report& answer, std::uint8_t* out) {
  // An answer claiming more than a report can hold is cut to the 46 bytes there are.
  const std::size_t count = std::min<std::size_t>(GetLe16(&answer[response_report::length]), kMaxReportData);
  if (count != 0) std::memcpy(out, &answer[response_report::data], count);
}

Report BuildVersionRequest() {
  Report request{};
  request[0] = kCommandReportId;
  request[1] = 0x05;
  request[2] = 0x00;
  request[3] = 0x21;
  request[4] = 0x01;
  return request;
}

}  // namespace ombrix
