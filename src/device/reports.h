#pragma once
// The 64-byte reports of the boot loader protocol. Byte 0 is the HID report id; every
// multi-byte number is little-endian.
#include <array>
#include <cstdint>
#include <span>

#include "firmware/little_endian.h"

namespace ombrix {

inline constexpr std::size_t kReportSize = 64;
inline constexpr std::size_t kMaxReportData = 46;
inline constexpr std::uint8_t kCommandReportId = 0x81;
inline constexpr std::uint8_t kResponseReportId = 2;

using Report = std::array<std::uint8_t, kReportSize>;

// The command codes of the boot loader (the CommandReport's command field).
namespace command_code {
inline constexpr std::uint32_t kWriteFirmware = 3;
inline constexpr std::uint32_t kEraseFlash = 4;
inline constexpr std::uint32_t kRestartDevice = 7;
inline constexpr std::uint32_t kGetDevicePid = 8;
inline constexpr std::uint32_t kBeginUpdate = 0xC1;
inline constexpr std::uint32_t kCompareBlockCrc = 0xC3;
inline constexpr std::uint32_t kEndUpdate = 0xC4;
}  // namespace command_code

// Offsets of the CommandReport (host to boot loader).
namespace command_report {
inline constexpr std::size_t reportId = 0;  // 0x81
inline constexpr std::size_t marker = 1;    // always 0x05
inline constexpr std::size_t command = 2;   // 32 bits
inline constexpr std::size_t length = 6;    // 16 bits: data bytes n, 0..46
inline constexpr std::size_t crc = 8;       // 16 bits: Crc16 over the n data bytes
inline constexpr std::size_t param1 = 10;   // 32 bits
inline constexpr std::size_t param2 = 14;   // 32 bits
inline constexpr std::size_t data = 18;     // 46 bytes
}  // namespace command_report

// Offsets of the ResponseReport (boot loader to host).
namespace response_report {
inline constexpr std::size_t reportId = 0;  // must be 2
inline constexpr std::size_t zeroWord = 2;  // 16 bits, must be 0
inline constexpr std::size_t command = 4;   // 16 bits: low half of the command code sent
inline constexpr std::size_t length = 6;    // 16 bits: answer data bytes m
inline constexpr std::size_t data = 18;     // up to 46 bytes
}  // namespace response_report

// Builds a CommandReport. `data` (at most 46 bytes, its size equal to `length`) goes to offset
// 18 with Crc16 over it; with no data, `length` is written as given and crc is 0xFFFF. Bytes
// after the data are 0.
Report BuildCommandReport(std::uint32_t command, std::uint16_t length, std::uint32_t param1,
                          std::uint32_t param2, const std::uint8_t* data);

// True when an answer passes the tests of the exchange: report id 2, zero word at offset 2,
// echo equal to the low 16 bits of `command`.
bool IsAcceptedResponse(const Report& answer, std::uint32_t command);

// The boot loader's refusal of `command`: the non-zero status word (offset 2) of an answer with
// report id 2 that echoes the command. 0 for an accepted answer and for one that is not ours.
std::uint16_t RefusalStatus(const Report& answer, std::uint32_t command);

// Copies the answer's data (as many bytes as its length says, never more than 46) to `out`.
void CopyResponseData(const Report& answer, std::uint8_t* out);

// The version request: 81 05 00 21 01 then zeros. Its own framing: no length, no CRC.
Report BuildVersionRequest();
inline constexpr std::uint8_t kVersionAnswerMarker = 0x22;

}  // namespace ombrix
