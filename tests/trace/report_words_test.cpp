// The words for each report, built with the device layer's own builders.
#include <gtest/gtest.h>

#include <array>

#include "device/reports.h"
#include "trace/report_words.h"

namespace ombrix::trace {
namespace {

// Lays out a response over a zeroed report, each figure a little-endian 16-bit word at its field's
// offset. The echoed command goes in the command field and the status in zeroWord; data left out
// reads as 0.
Report Answer(std::uint16_t echo, std::uint16_t status, std::uint16_t firstData = 0) {
  Report answer{};
  answer[response_report::reportId] = kResponseReportId;
  PutLe16(&answer[response_report::zeroWord], status);
  PutLe16(&answer[response_report::command], echo);
  PutLe16(&answer[response_report::data], firstData);
  return answer;
}

// Compare takes its address and length from the data bytes, so 0x2000 and 4096 show although the
// address argument is 0; write and erase show the argument. In the end request bytes 0 to 3 hold
// 65536, bytes 4 and 5 hold 231, and the zeros after them read as beta 0.
TEST(ReportWords, RequestsSayTheCommandAndWhereItActs) {
  std::array<std::uint8_t, 12> compare{};
  PutLe32(&compare[0], 0x2000);
  PutLe32(&compare[4], 4096);
  std::array<std::uint8_t, 8> end{};
  PutLe32(&end[0], 65536);
  PutLe16(&end[4], 231);
  const std::uint8_t piece[46] = {};
  const struct {
    Report report;
    const char* words;
  } cases[] = {
      {BuildCommandReport(command_code::kCompareBlockCrc, 12, 0, 0, compare.data()), "compare 0x002000 4096"},
      {BuildCommandReport(command_code::kWriteFirmware, 46, 46, 0x102e, piece), "write 0x00102e 46"},
      {BuildCommandReport(command_code::kEraseFlash, 0, 0, 0x3000, nullptr), "erase 0x003000"},
      {BuildCommandReport(command_code::kBeginUpdate, 0, 0, 0, nullptr), "begin"},
      {BuildCommandReport(command_code::kEndUpdate, 8, 8, 0, end.data()), "end 65536 version 231 beta 0"},
      {BuildCommandReport(command_code::kRestartDevice, 8, 8, 0, nullptr), "restart"},
      {BuildCommandReport(command_code::kGetDevicePid, 0, 0, 0, nullptr), "product-id"},
      {BuildCommandReport(0x55, 0, 0, 0, nullptr), "command 0x55"},
      {BuildVersionRequest(), "version"},
      {Report{0x02}, "report id 0x02"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeRequest(c.report), c.words);
  // Input shorter than a report is told by its length, without decoding a command from it.
  EXPECT_EQ(DescribeRequest(std::array<std::uint8_t, 3>{0x81, 5, 3}), "short report (3 bytes)");
}

// A figure shows only with status 0 and a command that has one: echo 0xC3 with status 5 names no
// crc, and echo 3 none even with status 0. The version answer is known by its marker in byte 1,
// and its 231 prints as 0x000000e7.
TEST(ReportWords, AnswersSayTheirEchoStatusAndFigure) {
  Report version{};
  version[0] = kResponseReportId;
  version[1] = kVersionAnswerMarker;
  PutLe32(&version[2], 231);
  const struct {
    Report report;
    const char* words;
  } cases[] = {
      {Answer(0xC3, 0, 0x1a2b), "answer compare status 0 crc 0x1a2b"},
      {Answer(0xC3, 5), "answer compare status 5"},
      {Answer(3, 0), "answer write status 0"},
      {Answer(8, 0, 0xc3be), "answer product-id status 0 product-id 0xc3be"},
      {Answer(0x1234, 0), "answer 0x1234 status 0"},
      {version, "answer version 0x000000e7"},
      {Report{0x07}, "report id 0x07"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeAnswer(c.report), c.words);
}

}  // namespace
}  // namespace ombrix::trace
