// The programming commands with answers scripted one by one: how WriteFirmware cuts and
// repeats pieces, and what each command reports when its exchange or the image fails.
#include <gtest/gtest.h>

#include "device/scripted_fixture.h"
#include "firmware/crc16.h"

namespace ombrix {
namespace {

using testing::Answer;
using Pieces = std::vector<std::pair<std::uint32_t, std::uint16_t>>;

// Runs WriteFirmware, CompareBlockCrc and the single-exchange commands against ScriptedBackend and
// checks the result, the reports written and the messages shown. The fixture loads a patterned
// three-block payload into the image, from which the commands read their data. A read takes the
// next queued reply; with the queue empty, acceptEverything decides between an accepting echo and
// a timeout. Replies must therefore be queued and the flag set before the command runs. Written
// reports accumulate in the backend, so tests that loop over cases clear them or use fresh message
// recorders.
class FlashCommandsTest : public testing::ScriptedDeviceTest {
 protected:
  FlashCommandsTest() {
    payload.resize(3 * 4096);
    // The term a >> 8 shifts the pattern by one per 256 bytes; with a * 7 alone every 256-byte
    // page would be identical, and data read from the wrong page would still compare equal.
    for (std::size_t a = 0; a < payload.size(); ++a) payload[a] = static_cast<std::uint8_t>(a * 7 + (a >> 8));
    image.SetPayload(payload);
  }
  std::vector<std::uint8_t> payload;
};

TEST_F(FlashCommandsTest, WriteFirmwareCutsThe46BytePieces) {
  backend.acceptEverything = true;
  struct Case {
    std::uint32_t address;
    std::uint16_t length;
    std::size_t pieces;
    std::pair<std::uint32_t, std::uint16_t> last;
  };
  // 100 bytes are cut into 46 + 46 + 8, so the last piece starts at 8192 + 92 = 8284. A whole
  // block gives 89 full pieces, 4094 bytes, and a rest of 2. The lengths 46 and 47 sit on either
  // side of the point where a second piece becomes necessary.
  const Case cases[] = {
      {8192, 100, 3, {8284, 8}},
      {0, 4096, 90, {4094, 2}},
      {4096, 46, 1, {4096, 46}},
      {4096, 47, 2, {4142, 1}},
  };
  for (const auto& c : cases) {
    backend.written.clear();
    EXPECT_TRUE(device.commands.WriteFirmware(kDevice, c.address, c.length).Done());
    ASSERT_EQ(backend.written.size(), c.pieces) << c.address << "+" << c.length;
    EXPECT_EQ(WrittenPieces().back(), c.last);
    // Tracks where the next piece must begin. Adding the length of each report proves that the
    // pieces join without gap or overlap, and the check after the loop proves that they end
    // exactly at the end of the range.
    std::uint32_t next = c.address;
    for (const auto& report : backend.written) {
      const std::uint16_t n = GetLe16(&report[6]);
      EXPECT_EQ(GetLe32(&report[2]), 3U);
      EXPECT_EQ(GetLe32(&report[10]), n);  // param1 repeats the piece size
      EXPECT_EQ(GetLe32(&report[14]), next);
      const std::span<const std::uint8_t> data(&report[18], n);
      EXPECT_TRUE(std::equal(data.begin(), data.end(), payload.begin() + next)) << next;
      EXPECT_EQ(GetLe16(&report[8]), Crc16(data));
      next += n;
    }
    EXPECT_EQ(next, c.address + c.length);
  }
  // The backend was cleared at the start of the last case, so just the two pieces of 4096 + 47 are
  // left here.
  EXPECT_EQ(WrittenPieces(), (Pieces{{4096, 46}, {4142, 1}}));
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(FlashCommandsTest, WriteFirmwareOfNothingSendsAndReadsNothing) {
  // The kind is Done although no exchange took place, so zero tries is what tells an empty range
  // from one that was really written.
  const BlockResult written = device.commands.WriteFirmware(kDevice, 0, 0);
  EXPECT_EQ(written.kind, BlockEnd::Done);
  EXPECT_EQ(written.exchange.tries, 0);
  EXPECT_TRUE(backend.written.empty());
}

TEST_F(FlashCommandsTest, FailedPieceIsResentUnchangedWithoutAdvancing) {
  backend.Queue(Answer(3));  // piece 1
  backend.QueueTimeout(3);   // piece 2, first attempt
  // Takes effect once the four queued replies are used up: the second attempt at piece 2 and then
  // piece 3 are accepted.
  backend.acceptEverything = true;

  EXPECT_TRUE(device.commands.WriteFirmware(kDevice, 0, 100).Done());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"writeFirmware error"});
  // The notice tells which piece and attempt, and that the controller did not answer.
  const std::vector<CommandFailure> failures = notices.Failures();
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].command, FailedCommand::WritePiece);
  EXPECT_EQ(failures[0].address, 46U);
  EXPECT_EQ(failures[0].attempt, 1);
  EXPECT_EQ(failures[0].attempts, kWritePieceAttempts);
  EXPECT_EQ(failures[0].exchange.kind, ExchangeEnd::NoAnswer);
  EXPECT_EQ(failures[0].exchange.tries, 3);
  // One report for piece 1, three for the failed attempt at piece 2, one for its repeat and one
  // for the rest at 92 make six. The address stays at 46 until that piece is accepted.
  EXPECT_EQ(WrittenPieces(), (Pieces{{0, 46}, {46, 46}, {46, 46}, {46, 46}, {46, 46}, {92, 8}}));
  EXPECT_EQ(backend.written[1], backend.written[3]);  // one attempt: the same report three times
  EXPECT_EQ(backend.written[4], backend.written[3]);  // the next attempt: the same bytes again
}

TEST_F(FlashCommandsTest, WriteFirmwareGivesUpAfterThreeFailedAttemptsOfOnePiece) {
  // Accepts piece 1 alone. The queue is then empty and acceptEverything is off, so every later
  // read times out.
  backend.Queue(Answer(3));
  EXPECT_EQ(device.commands.WriteFirmware(kDevice, 0, 100).kind, BlockEnd::ExchangeFailed);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>(kWritePieceAttempts, "writeFirmware error"));
  // Each failed attempt is a whole exchange of three writes, while the message appears once per
  // attempt and not once per write.
  EXPECT_EQ(backend.written.size(), 1U + 3 * kWritePieceAttempts);
  EXPECT_EQ(WrittenPieces().back(), (std::pair<std::uint32_t, std::uint16_t>{46, 46}));  // never skipped
}

TEST_F(FlashCommandsTest, WriteFirmwareSendsNothingItCouldNotReadFromTheImage) {
  backend.acceptEverything = true;
  struct Case {
    const char* name;
    bool missing;
    std::size_t payloadSize;
    Pieces sent;
  };
  // With 60 bytes, piece 1 covers 0 to 45 and is sent, but piece 2 needs 46 to 91. The 14 bytes
  // that do exist are not sent as a shorter piece.
  const Case cases[] = {
      {"no image", true, 100, {}},
      {"image ends inside piece 2", false, 60, {{0, 46}}},
  };
  for (const auto& c : cases) {
    backend.written.clear();
    image.SetPayload(std::vector<std::uint8_t>(payload.begin(), payload.begin() + c.payloadSize));
    // Must follow SetPayload, which would otherwise put an image back.
    if (c.missing) image.Clear();
    EXPECT_EQ(device.commands.WriteFirmware(kDevice, 0, 100).kind, BlockEnd::ImageUnreadable) << c.name;
    EXPECT_EQ(WrittenPieces(), c.sent) << c.name;
  }
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(FlashCommandsTest, CompareBlockCrcTellsMatchMismatchAndWhyItFailed) {
  const std::uint16_t blockCrc = Crc16(std::span(payload).subspan(4096, 4096));
  const auto crcAnswer = [](std::uint16_t crc) {
    return Answer(0xC3, {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)});
  };
  struct Case {
    const char* name;
    std::optional<Report> answer;  // none: the boot loader stays silent
    bool imageMissing;
    BlockEnd result;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"equal", crcAnswer(blockCrc), false, BlockEnd::Done, {}},
      {"differs", crcAnswer(blockCrc ^ 0x0100), false, BlockEnd::Mismatch, {}},
      {"exchange fails", std::nullopt, false, BlockEnd::ExchangeFailed, {"crc error"}},
      {"no image", crcAnswer(blockCrc), true, BlockEnd::ImageUnreadable, {}},
  };
  for (const auto& c : cases) {
    testing::RecordingMessages shown;
    testing::RecordingNotices told(shown, progress);
    testing::DeviceParts commands(backend, image, told);
    backend.replies.clear();
    if (c.answer) backend.Queue(*c.answer);
    if (c.imageMissing) image.Clear();
    else image.SetPayload(payload);
    EXPECT_EQ(commands.commands.CompareBlockCrc(kDevice, 4096, 4096).kind, c.result) << c.name;
    EXPECT_EQ(shown.Texts(), c.messages) << c.name;
  }
}

TEST_F(FlashCommandsTest, CompareBlockCrcCountsMissingAnswerBytesAsZero) {
  // Region 00 BF has the CRC 0x0040: an answer of one byte, 40, matches it, whatever the report
  // holds behind that byte.
  image.SetPayload({0x00, 0xBF});
  // Length 1 makes the answer count as 0x0040 although FF follows in the report. With length 2
  // below, the same bytes count as 0xFF40 and differ.
  backend.Queue(Answer(0xC3, {0x40, 0xFF}, 1));
  EXPECT_EQ(device.commands.CompareBlockCrc(kDevice, 0, 2).kind, BlockEnd::Done);
  backend.Queue(Answer(0xC3, {0x40, 0xFF}, 2));
  EXPECT_EQ(device.commands.CompareBlockCrc(kDevice, 0, 2).kind, BlockEnd::Mismatch);
}

TEST_F(FlashCommandsTest, OnlyEraseFlashAndEndUpdateOfTheSingleExchangeCommandsTellTheirFailure) {
  struct Case {
    const char* name;
    std::function<bool(testing::DeviceParts&)> run;
    const char* message;  // on failure; null: none
  };
  FirmwareHeader header{};
  const Case cases[] = {
      {"BeginUpdate", [this](auto& d) { return d.commands.BeginUpdate(kDevice).Answered(); }, nullptr},
      {"EraseFlash", [this](auto& d) { return d.commands.EraseFlash(kDevice, 4096).Answered(); }, "eraseFlash error"},
      {"EndUpdate", [this, &header](auto& d) { return d.commands.EndUpdate(kDevice, header).Answered(); },
       "endUpdate error"},
      {"RestartDevice", [this](auto& d) { return d.commands.RestartDevice(kDevice).Answered(); }, nullptr},
  };
  for (const auto& c : cases) {
    testing::RecordingMessages shown;
    testing::RecordingNotices told(shown, progress);
    testing::DeviceParts commands(backend, image, told);
    backend.acceptEverything = false;
    EXPECT_FALSE(c.run(commands)) << c.name;
    EXPECT_EQ(shown.Texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.name;
    backend.acceptEverything = true;
    EXPECT_TRUE(c.run(commands)) << c.name;
    EXPECT_EQ(shown.Texts().size(), c.message ? 1U : 0U) << c.name;
  }
}

}  // namespace
}  // namespace ombrix
