// The bytes on the wire: every report the host builds, and how answers are judged and copied.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "device/reports.h"
#include "device/scripted_fixture.h"

namespace ombrix {
namespace {

using testing::Answer;

// Compares reports as hex text and checks the functions that build, judge and unpack them. FromHex
// fills a zeroed report from the start, so expected texts may stop early, and at() throws if a
// text is longer than a report. The command tests run an operation through the scripted backend
// and look at the first report it wrote. The remaining tests call BuildCommandReport,
// IsAcceptedResponse and CopyResponseData directly, without a device.
Report FromHex(const std::string& hex) {
  Report report{};
  std::istringstream in(hex);
  std::size_t i = 0;
  unsigned value = 0;
  while (in >> std::hex >> value) report.at(i++) = static_cast<std::uint8_t>(value);
  return report;
}

// The cast to unsigned prints a number where a std::uint8_t would be streamed as a character, and
// the added zero keeps two digits, so 5 becomes "05". A failed comparison then shows both reports
// in readable form.
std::string ToHex(const Report& report) {
  std::ostringstream out;
  for (std::uint8_t b : report) out << std::hex << (b < 16 ? "0" : "") << unsigned{b} << ' ';
  return out.str();
}

class CommandBytesTest : public testing::ScriptedDeviceTest {};

// Each operation's first report, byte for byte; everything not listed is 0.
TEST_F(CommandBytesTest, EveryReportTheHostWrites) {
  std::vector<std::uint8_t> payload(0x3000, 0);
  for (std::uint8_t i = 0; i < 5; ++i) payload[0x2000 + i] = static_cast<std::uint8_t>(i + 1);
  image.SetPayload(payload);
  FirmwareHeader header{};
  header.version.bytes = {0x66, 0x00};
  header.beta.bytes = {0x01, 0x00};
  header.imageSize.bytes = {0x00, 0x10, 0x00, 0x00};
  header.productId.bytes = {0xBE, 0xC3, 0x00, 0x00};
  header.reserved1 = {9, 9, 9, 9};  // has no effect anywhere
  header.reserved2.fill(9);

  struct Case {
    const char* name;
    std::function<void(testing::DeviceParts&)> run;
    const char* bytes;
  };
  const Case cases[] = {
      {"BeginUpdate", [this](auto& d) { d.commands.BeginUpdate(kDevice); },
       "81 05 C1 00 00 00  00 00  FF FF  00 00 00 00  00 00 00 00"},
      {"EraseFlash 0x12000", [this](auto& d) { d.commands.EraseFlash(kDevice, 0x12000); },
       "81 05 04 00 00 00  00 00  FF FF  00 00 00 00  00 20 01 00"},
      {"WriteFirmware 0x2000, 5", [this](auto& d) { d.commands.WriteFirmware(kDevice, 0x2000, 5); },
       "81 05 03 00 00 00  05 00  2A BB  05 00 00 00  00 20 00 00  01 02 03 04 05"},
      {"CompareBlockCrc 0x1000, 4096", [this](auto& d) { d.commands.CompareBlockCrc(kDevice, 0x1000, 4096); },
       "81 05 C3 00 00 00  0C 00  21 03  00 00 00 00  00 00 00 00  00 10 00 00 00 10 00 00 00 00 00 00"},
      {"EndUpdate", [this, &header](auto& d) { d.commands.EndUpdate(kDevice, header); },
       "81 05 C4 00 00 00  08 00  4E D2  08 00 00 00  00 00 00 00  00 10 00 00 66 00 01 00"},
      {"RestartDevice", [this](auto& d) { d.commands.RestartDevice(kDevice); },
       "81 05 07 00 00 00  08 00  FF FF  08 00 00 00  00 00 00 00"},
      {"GetDevicePid", [this](auto& d) { d.link.GetDevicePid(kDevice).productId; },
       "81 05 08 00 00 00  00 00  FF FF  00 00 00 00  00 00 00 00"},
      {"version request", [this](auto& d) { d.link.GetDeviceVersion(kDevice).version; }, "81 05 00 21 01"},
  };
  backend.acceptEverything = true;
  for (const auto& c : cases) {
    backend.written.clear();
    c.run(device);
    ASSERT_FALSE(backend.written.empty()) << c.name;
    EXPECT_EQ(ToHex(backend.written.front()), ToHex(FromHex(c.bytes))) << c.name;
  }
}

TEST(CommandReport, BytesAfterTheDataAreZeroWhateverFollowsInTheCallersBuffer) {
  std::array<std::uint8_t, 46> data;
  data.fill(0xEE);
  // The buffer holds 46 bytes of EE but the length is 5, so bytes 18 to 22 carry data and a copy
  // of the full buffer would show from byte 23 on.
  const Report report = BuildCommandReport(3, 5, 5, 0, data.data());
  for (std::size_t i = 18; i < 23; ++i) EXPECT_EQ(report[i], 0xEE) << i;
  for (std::size_t i = 23; i < kReportSize; ++i) EXPECT_EQ(report[i], 0) << i;
}

TEST(ResponseReport, AcceptanceTests) {
  struct Case {
    const char* name;
    Report answer;
    std::uint32_t command;
    bool accepted;
  };
  Report byteOneSet = Answer(8);
  byteOneSet[1] = 0x77;
  // Most of the rejected cases are wrong in a single field, so each check is tested by itself. The
  // all-zero report is judged against command 0, where its status word and echo would fit and just
  // the report id rules it out. Echo 0x0108 shares its low byte with command 8, so both bytes must
  // be compared.
  const Case cases[] = {
      {"plain echo", Answer(8), 8, true},
      {"byte 1 and length are not examined", byteOneSet, 8, true},
      {"only the low 16 bits are echoed", Answer(0x00C3), 0x000100C3, true},
      {"report id 3", Answer(8, {}, {}, 0, 3), 8, false},
      {"report id 0 (nothing read)", Report{}, 0, false},
      {"status word low byte", Answer(8, {}, {}, 0x0001), 8, false},
      {"status word high byte", Answer(8, {}, {}, 0x0100), 8, false},
      {"another command's echo", Answer(4), 8, false},
      {"echo high byte differs", Answer(0x0108), 8, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAcceptedResponse(c.answer, c.command), c.accepted) << c.name;
}

TEST(ResponseReport, CopiesAsManyDataBytesAsItsLengthSaysButNeverMoreThan46) {
  std::vector<std::uint8_t> data(46);
  // The values run from 0x80 to 0xAD and so cannot be mistaken for the filler 0x5A.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0x80 + i);
  struct Case {
    std::uint16_t length;
    std::size_t copied;
  };
  for (const Case c : {Case{0, 0}, Case{3, 3}, Case{46, 46}, Case{47, 46}, Case{60, 46}, Case{0xFFFF, 46}}) {
    // Larger than the 46 data bytes a report can carry, so a copy that trusted a length of 47 or
    // 60 would overwrite visible filler.
    std::array<std::uint8_t, 64> out;
    out.fill(0x5A);
    CopyResponseData(Answer(8, data, c.length), out.data());
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(out[i], i < c.copied ? data[i] : 0x5A) << "length " << c.length << " byte " << i;
  }
}

}  // namespace
}  // namespace ombrix
