// The boot loader's commands and its flash, as the host sees them over the wire.
#include "sim_test_support.h"

namespace ombrix::sim::testing {
namespace {

using Commands = SimFixture;

// The flash holds the ASCII digits 1 to 9, the customary input for a CRC's check value, so the
// expected word is known independently of the project's own Crc16. The two bytes of answer length
// are that 16-bit CRC.
TEST_F(Commands, AnswerCarriesStatusEchoLengthAndData) {
  controller.SetFlash(0, {'1', '2', '3', '4', '5', '6', '7', '8', '9'});
  const std::optional<Report> answer = Ask(CrcRequest(0, 9));
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)[0], 2);
  EXPECT_EQ(Status(*answer), 0);
  EXPECT_EQ(Echo(*answer), 0xC3);
  EXPECT_EQ(AnswerLength(*answer), 2);
  EXPECT_EQ(AnswerWord(*answer), 0x4B37);  // the CRC's check value, computed over its own flash
}

// The region at 8192 was never set, so it reads as 0xFF like freshly erased flash. A request for
// zero bytes is accepted and yields 0xFFFF, the value the CRC starts from.
TEST_F(Commands, CrcOfErasedAndEmptyRegions) {
  std::vector<std::uint8_t> erased(4096, 0xFF);
  EXPECT_EQ(AnswerWord(*Ask(CrcRequest(8192, 4096))), Crc16(erased));
  EXPECT_EQ(AnswerWord(*Ask(CrcRequest(0, 0))), 0xFFFF);
}

// Two blocks, 4096 to 8191 and 8192 to 12287, are filled with zeros, so that erasing the first can
// be told apart from touching its neighbour.
TEST_F(Commands, FlashErasesInBlocksAndProgramsOnlyErasedBytes) {
  controller.SetFlash(4096, std::vector<std::uint8_t>(8192, 0x00));
  // Programmed flash refuses a write and keeps its contents.
  EXPECT_EQ(StatusOf(Write(4096, {1, 2, 3})), static_cast<std::uint16_t>(SimStatus::NotErased));
  EXPECT_EQ(controller.Flash()[4096], 0x00);

  EXPECT_EQ(StatusOf(Erase(4096)), 0);
  // A snapshot: the writes further down do not show in it, which is why the flash is fetched again
  // to check them.
  const std::vector<std::uint8_t> flash = controller.Flash();
  EXPECT_EQ(flash[4095], 0xFF);  // untouched before
  EXPECT_EQ(flash[4096], 0xFF);  // the block erased whole
  EXPECT_EQ(flash[8191], 0xFF);
  EXPECT_EQ(flash[8192], 0x00);  // the next block untouched

  // Covers 8190, 8191 and 8192. The first two are erased, but 8192 still holds 0x00, and one such
  // byte is enough to refuse the write.
  EXPECT_EQ(StatusOf(Write(8190, {1, 2, 3})), static_cast<std::uint16_t>(SimStatus::NotErased));  // straddles
  EXPECT_EQ(StatusOf(Write(4096, {1, 2, 3})), 0);
  EXPECT_EQ(StatusOf(Write(4096, {1, 2, 3})), static_cast<std::uint16_t>(SimStatus::NotErased));  // not twice
  EXPECT_EQ(controller.Flash()[4097], 2);
  EXPECT_EQ(controller.ErasedBlocks(), std::vector<std::uint32_t>{4096});
  EXPECT_EQ(controller.EraseCount(), 1);
}

// The version answer has a layout of its own: 0x22 in byte 1, then the version as a little-endian
// 32-bit number from byte 2. The product id comes back as the answer word of an ordinary command.
TEST_F(Commands, IdentificationAndRecordedState) {
  const std::optional<Report> version = Ask(VersionRequest());
  ASSERT_TRUE(version);
  EXPECT_EQ((*version)[0], 2);
  EXPECT_EQ((*version)[1], 0x22);
  EXPECT_EQ(GetLe32(&(*version)[2]), 230u);

  const std::optional<Report> pid = Ask(PidRequest());
  ASSERT_TRUE(pid);
  EXPECT_EQ(Echo(*pid), 8);
  EXPECT_EQ(AnswerWord(*pid), 0xC3BE);

  EXPECT_EQ(StatusOf(Command(0xC1, 0, 0, 0)), 0);
  EXPECT_EQ(StatusOf(EndUpdate(4096, 0x00010066)), 0);
  EXPECT_EQ(controller.BeginCount(), 1);
  EXPECT_EQ(controller.EndedSize(), 4096u);
  EXPECT_EQ(controller.EndedVersion(), 0x00010066u);
  EXPECT_EQ(controller.Version(), 230u);  // the new version runs only after a restart
}

struct BadReport {
  const char* what;
  Report report;
  SimStatus status;
};

// Takes the report by value and leaves its CRC as it was. Changing a data byte from 1 to 9
// therefore gives a report whose CRC no longer matches.
Report With(Report report, std::size_t offset, std::uint8_t value) {
  report[offset] = value;
  return report;
}

// Block 0 is filled with zeros because an erase wrongly carried out would turn them into 0xFF; on
// flash already erased it would go unnoticed.
TEST_F(Commands, ReportsItCannotAcceptAreAnsweredWithANonZeroWordAndDoNothing) {
  controller.SetFlash(0, std::vector<std::uint8_t>(4096, 0x00));
  Report restartWithDataCrc = Restart();
  // A restart announces length 8 but carries no data, and its CRC is the one over no bytes. A CRC
  // over eight zero bytes must be refused.
  PutLe16(&restartWithDataCrc[command_report::crc], Crc16(std::vector<std::uint8_t>(8, 0)));
  // Limits are missed by as little as possible: length 47 against 46, a two-byte write starting on
  // the last byte of the 262144, and a CRC region of 258048 + 4097 = 262145.
  const BadReport cases[] = {
      {"report id", With(Erase(0), 0, 0x80), SimStatus::BadFrame},
      {"marker byte", With(Erase(0), 1, 0x06), SimStatus::BadFrame},
      {"length over 46", With(Erase(0), command_report::length, 47), SimStatus::BadFrame},
      {"data crc", With(Write(8192, {1, 2}), command_report::data, 9), SimStatus::BadCrc},
      {"restart with a crc over 8 bytes", restartWithDataCrc, SimStatus::BadCrc},
      {"unknown command", Command(0x55, 0, 0, 0), SimStatus::BadCommand},
      {"erase off a block boundary", Erase(100), SimStatus::BadAddress},
      {"erase past the end", Erase(256 * 1024), SimStatus::BadAddress},
      {"write past the end", Write(256 * 1024 - 1, {1, 2}), SimStatus::BadAddress},
      {"write with param1 not its length", Command(3, 2, 3, 8192, {1, 2}), SimStatus::BadFrame},
      {"write of nothing", Command(3, 0, 0, 8192), SimStatus::BadFrame},
      {"crc request of another length", Command(0xC3, 8, 0, 0, std::vector<std::uint8_t>(8)), SimStatus::BadFrame},
      {"crc region past the end", CrcRequest(256 * 1024 - 4096, 4097), SimStatus::BadAddress},
      {"end of another length", Command(0xC4, 4, 8, 0, {1, 2, 3, 4}), SimStatus::BadFrame},
  };
  for (const BadReport& bad : cases) {
    const std::optional<Report> answer = Ask(bad.report);
    ASSERT_TRUE(answer) << bad.what;
    EXPECT_EQ((*answer)[0], 2) << bad.what;
    EXPECT_EQ(Status(*answer), static_cast<std::uint16_t>(bad.status)) << bad.what;
    // The expected echo is read from the report that was sent, so a refusal names its command even
    // when that command is unknown, such as 0x55.
    EXPECT_EQ(Echo(*answer), GetLe16(&bad.report[command_report::command])) << bad.what;
  }
  EXPECT_EQ(controller.Flash()[0], 0x00);
  EXPECT_EQ(controller.Flash()[8192], 0xFF);
  EXPECT_EQ(controller.EraseCount(), 0);
  EXPECT_EQ(controller.RestartCount(), 0);
  EXPECT_FALSE(controller.EndedSize());
}

TEST_F(Commands, RestartInItsDocumentedFormIsAccepted) {
  const std::optional<Report> answer = Ask(Restart());  // length 8, param1 8, no data, crc 0xFFFF
  ASSERT_TRUE(answer);
  EXPECT_EQ(Status(*answer), 0);
  EXPECT_EQ(Echo(*answer), 7);
  EXPECT_EQ(controller.RestartCount(), 1);
}

// The clock is moved to 100 ms first, so a transcript that ignored it and recorded zero would
// fail.
TEST_F(Commands, TranscriptHoldsBothDirectionsOnTheClock) {
  clock.Sleep(milliseconds{100});
  ASSERT_TRUE(Ask(PidRequest()));
  const std::vector<TranscriptEntry> transcript = controller.Transcript();
  ASSERT_EQ(transcript.size(), 2u);
  EXPECT_EQ(transcript[0].direction, TranscriptEntry::Direction::HostToDevice);
  EXPECT_EQ(transcript[0].bytes, PidRequest());
  EXPECT_EQ(transcript[0].at, milliseconds{100});
  EXPECT_EQ(transcript[1].direction, TranscriptEntry::Direction::DeviceToHost);
  EXPECT_EQ(Echo(transcript[1].bytes), 8);
  EXPECT_EQ(controller.Sent(8).size(), 1u);
  EXPECT_TRUE(controller.Sent(3).empty());
}

class SlowController : public SimFixture {
 protected:
  SlowController() : SimFixture(SimConfig{.answerDelay = milliseconds{40}}) {}
};

// The first read gives up at 30 ms without losing the answer; the second waits only the remaining
// 10 ms. The transcript stamps the answer with its arrival at 40 ms, not with the request's time
// of 0.
TEST_F(SlowController, AnswerArrivesWhenDueAndTheReadWaitsForIt) {
  ASSERT_EQ(Send(PidRequest()), IoStatus::Done);
  EXPECT_FALSE(Receive(milliseconds{30}));  // not there yet
  EXPECT_EQ(clock.Now(), milliseconds{30});
  ASSERT_TRUE(Receive());
  EXPECT_EQ(clock.Now(), milliseconds{40});  // the read slept exactly until it arrived
  EXPECT_EQ(controller.Transcript().back().at, milliseconds{40});
}

}  // namespace
}  // namespace ombrix::sim::testing
