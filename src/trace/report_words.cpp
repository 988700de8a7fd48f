// The words for the boot loader's reports: one name per command code, then its parameters.
#include "trace/report_words.h"

#include <algorithm>
#include <cstdio>

#include "device/reports.h"

namespace ombrix::trace {
namespace {

// The text is cut to 95 characters, since snprintf keeps the last of the 96 bytes for the
// terminator. The values pass through C varargs, so each must have the exact type its format
// letter expects; that is why callers cast 16-bit fields to unsigned for %u and %x.
std::string Format(const char* format, auto... values) {
  char text[96];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The command's name; nullptr for a code the boot loader does not know.
const char* CommandName(std::uint32_t code) {
  switch (code) {
    case command_code::kWriteFirmware: return "write";
    case command_code::kEraseFlash: return "erase";
    case command_code::kRestartDevice: return "restart";
    case command_code::kGetDevicePid: return "product-id";
    case command_code::kBeginUpdate: return "begin";
    case command_code::kCompareBlockCrc: return "compare";
    case command_code::kEndUpdate: return "end";
    default: return nullptr;
  }
}

// Only the first five bytes decide, whatever follows them; a shorter report is never a version
// request.
bool IsVersionRequest(std::span<const std::uint8_t> report) {
  const Report version = BuildVersionRequest();
  return report.size() >= 5 && std::equal(version.begin(), version.begin() + 5, report.begin());
}

}  // namespace

std::string CommandWord(std::uint32_t code) {
  if (const char* name = CommandName(code)) return name;
  // Unpadded hex, so code 0x1f becomes "0x1f".
  return Format("0x%x", code);
}

std::string DescribeRequest(std::span<const std::uint8_t> report) {
  // Has to come first: the reads at fixed offsets below rely on a full-size report.
  if (report.size() < kReportSize) return Format("short report (%zu bytes)", report.size());
  if (report[command_report::reportId] != kCommandReportId)
    return Format("report id 0x%02x", report[command_report::reportId]);
  // Tested before the command field is read, or the version request's bytes would be described as
  // a command code.
  if (IsVersionRequest(report)) return "version";
  const std::uint32_t code = GetLe32(&report[command_report::command]);
  const std::uint16_t length = GetLe16(&report[command_report::length]);
  const std::uint8_t* data = &report[command_report::data];
  switch (code) {
    case command_code::kWriteFirmware:
      // The dereference holds because RequestAddress makes the same size, id and version checks as
      // above and has a case for this code. A new case here that dereferences it needs one there
      // too.
      return Format("write 0x%06x %u", *RequestAddress(report), static_cast<unsigned>(length));
    case command_code::kEraseFlash:
      return Format("erase 0x%06x", *RequestAddress(report));
    case command_code::kCompareBlockCrc:
      // A compare carries its address in the first four data bytes and its size in the next four,
      // so the report's length field is not what is printed.
      return Format("compare 0x%06x %u", *RequestAddress(report), GetLe32(data + 4));
    case command_code::kEndUpdate:
      return Format("end %u version %u beta %u", GetLe32(data), static_cast<unsigned>(GetLe16(data + 4)),
                    static_cast<unsigned>(GetLe16(data + 6)));
    default:
      // Known commands without parameters to show give their bare name, such as "begin"; an
      // unknown code 0x1f gives "command 0x1f".
      return CommandName(code) != nullptr ? CommandWord(code) : "command " + CommandWord(code);
  }
}

std::optional<std::uint32_t> RequestAddress(std::span<const std::uint8_t> report) {
  if (report.size() < kReportSize || report[command_report::reportId] != kCommandReportId || IsVersionRequest(report))
    return std::nullopt;
  switch (GetLe32(&report[command_report::command])) {
    case command_code::kWriteFirmware:
    case command_code::kEraseFlash:
      return GetLe32(&report[command_report::param2]);
    case command_code::kCompareBlockCrc:
      return GetLe32(&report[command_report::data]);
    default:
      return std::nullopt;
  }
}

std::string DescribeAnswer(std::span<const std::uint8_t> report) {
  if (report.size() < kReportSize) return Format("short report (%zu bytes)", report.size());
  if (report[response_report::reportId] != kResponseReportId)
    return Format("report id 0x%02x", report[response_report::reportId]);
  // Tested before echo and status are read, so a version answer is never worded as a command's.
  if (report[1] == kVersionAnswerMarker) return Format("answer version 0x%08x", GetLe32(&report[2]));
  const std::uint16_t echo = GetLe16(&report[response_report::command]);
  const std::uint16_t status = GetLe16(&report[response_report::zeroWord]);
  const char* name = CommandName(echo);
  std::string words = name != nullptr ? Format("answer %s status %u", name, static_cast<unsigned>(status))
                                      : Format("answer 0x%04x status %u", static_cast<unsigned>(echo),
                                               static_cast<unsigned>(status));
  // The echo holds 16 bits, so the code is masked to match. A nonzero status leaves the value out;
  // with status 0, data bytes 2b 1a add " crc 0x1a2b".
  if (status == 0 && echo == (command_code::kCompareBlockCrc & 0xFFFF))
    words += Format(" crc 0x%04x", static_cast<unsigned>(GetLe16(&report[response_report::data])));
  if (status == 0 && echo == command_code::kGetDevicePid)
    words += Format(" product-id 0x%04x", static_cast<unsigned>(GetLe16(&report[response_report::data])));
  return words;
}

}  // namespace ombrix::trace
