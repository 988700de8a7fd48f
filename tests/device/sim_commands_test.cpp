// The programming commands against the simulated boot loader: every report is accepted and does
// what it says to the flash; failures show their messages.
#include <gtest/gtest.h>

#include "device/sim_fixture.h"
#include "firmware/crc16.h"

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using sim::Fault;
using sim::FaultKind;

// Runs erase, write, compare, begin, end and restart through device.commands, then checks the
// results returned, the simulated flash and the texts shown. The fixture puts a payload of three
// 4096-byte blocks into the image and keeps its own copy as the expected flash content. Each test
// calls Attach first, because the commands need the open device it returns. Faults are added only
// after that, so they can't disturb finding the device.
class SimCommandsTest : public testing::SimDeviceTest {
 protected:
  SimCommandsTest() {
    payload.resize(3 * 4096);
    // a * 13 alone repeats every 256 bytes; a >> 9 shifts the pattern every 512, so the blocks
    // differ: byte 0 is 0, byte 4096 is 8. Data from the wrong block then shows.
    for (std::size_t a = 0; a < payload.size(); ++a) payload[a] = static_cast<std::uint8_t>(a * 13 + (a >> 9));
    image.SetPayload(payload);
  }
  std::vector<std::uint8_t> FlashBlock(std::uint32_t address) const {
    // Both iterators must come from the same vector, hence the one copy; address + 4096 must not
    // pass its end.
    const std::vector<std::uint8_t> flash = controller.Flash();
    return {flash.begin() + address, flash.begin() + address + 4096};
  }
  std::vector<std::uint8_t> ImageBlock(std::uint32_t address) const {
    return {payload.begin() + address, payload.begin() + address + 4096};
  }
  std::vector<std::uint8_t> payload;
};

TEST_F(SimCommandsTest, OneBlockFromBeginToRestartIsAcceptedAndLandsInFlash) {
  const HidDevice& handle = Attach();
  FirmwareHeader header{};
  header.version.bytes = {0x66, 0x00};
  header.beta.bytes = {0x01, 0x00};
  // Little-endian 0x3000, the 12288 bytes of the payload.
  header.imageSize.bytes = {0x00, 0x30, 0x00, 0x00};

  EXPECT_TRUE(device.commands.BeginUpdate(handle).Answered());
  EXPECT_EQ(device.commands.CompareBlockCrc(handle, 4096, 4096).kind, BlockEnd::Mismatch);  // flash still erased
  EXPECT_TRUE(device.commands.EraseFlash(handle, 4096).Answered());
  EXPECT_TRUE(device.commands.WriteFirmware(handle, 4096, 4096).Done());
  EXPECT_EQ(device.commands.CompareBlockCrc(handle, 4096, 4096).kind, BlockEnd::Done);
  EXPECT_TRUE(device.commands.EndUpdate(handle, header).Answered());
  EXPECT_TRUE(device.commands.RestartDevice(handle).Answered());

  EXPECT_EQ(FlashBlock(4096), ImageBlock(4096));
  EXPECT_EQ(controller.ErasedBlocks(), std::vector<std::uint32_t>{4096});
  // 4096 bytes in pieces of 46: 89 full ones make 4094, and a last one carries 2.
  EXPECT_EQ(controller.Sent(command_code::kWriteFirmware).size(), 90U);
  EXPECT_EQ(controller.EndedSize(), 0x3000U);
  // The beta number is the upper half, the version the lower.
  EXPECT_EQ(controller.EndedVersion(), 0x00010066U);
  EXPECT_EQ(controller.RestartCount(), 1);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(SimCommandsTest, PieceWhoseAttemptFailsOnceIsSentAgainAndTheBlockIsComplete) {
  const HidDevice& handle = Attach();
  ASSERT_TRUE(device.commands.EraseFlash(handle, 8192).Answered());
  // The second piece's first attempt: three writes that never reach the boot loader.
  controller.AddFault({.kind = FaultKind::WriteStaysPending, .command = command_code::kWriteFirmware, .after = 1,
                       .times = 3});
  EXPECT_TRUE(device.commands.WriteFirmware(handle, 8192, 100).Done());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"writeFirmware error"});
  EXPECT_EQ(backend.PendingWritesCancelled(), 3);
  std::vector<std::uint32_t> addresses;
  for (const auto& report : controller.Sent(command_code::kWriteFirmware)) addresses.push_back(GetLe32(&report[14]));
  EXPECT_EQ(addresses.front(), 8192U);
  // 100 bytes go out as 46, 46 and 8, so the last piece starts at 8192 + 92.
  EXPECT_EQ(addresses.back(), 8284U);
  const std::vector<std::uint8_t> flash = controller.Flash();
  EXPECT_TRUE(std::equal(payload.begin() + 8192, payload.begin() + 8292, flash.begin() + 8192));
  // The short last piece must not write past its 8 bytes.
  EXPECT_EQ(flash[8292], 0xFF);
}

TEST_F(SimCommandsTest, WriteFirmwareGivesUpOnAPieceTheBootLoaderKeepsRefusing) {
  const HidDevice& handle = Attach();
  ASSERT_TRUE(device.commands.EraseFlash(handle, 0).Answered());
  // The first piece gets through; every write after it is refused.
  controller.AddFault({.kind = FaultKind::Refuse, .command = command_code::kWriteFirmware, .after = 1, .times = -1});
  EXPECT_EQ(device.commands.WriteFirmware(handle, 0, 4096).kind, BlockEnd::ExchangeFailed);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>(3, "writeFirmware error"));
  // 46 is the second piece's address. Nothing from 92 on may be sent, or the block would go on
  // past a hole.
  for (const auto& report : controller.Sent(command_code::kWriteFirmware)) EXPECT_LE(GetLe32(&report[14]), 46U);
}

TEST_F(SimCommandsTest, FailedExchangesShowTheirMessagesAndTouchNothing) {
  const HidDevice& handle = Attach();
  // No command is named, so the fault hits both the erase and the compare.
  controller.AddFault({.kind = FaultKind::NoAnswer, .times = -1});
  EXPECT_FALSE(device.commands.EraseFlash(handle, 4096).Answered());
  EXPECT_EQ(device.commands.CompareBlockCrc(handle, 4096, 4096).kind, BlockEnd::ExchangeFailed);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"eraseFlash error", "crc error"}));
}

TEST_F(SimCommandsTest, ImageThatCannotBeReadIsNotAMismatch) {
  const HidDevice& handle = Attach();
  // The flash matches the payload, so only the missing image can make the compare fail.
  controller.SetFlash(0, payload);
  image.Clear();
  EXPECT_EQ(device.commands.CompareBlockCrc(handle, 0, 4096).kind, BlockEnd::ImageUnreadable);
  EXPECT_EQ(device.commands.WriteFirmware(handle, 0, 4096).kind, BlockEnd::ImageUnreadable);
  EXPECT_TRUE(controller.Sent(command_code::kWriteFirmware).empty());
  EXPECT_TRUE(messages.Shown().empty());
}

}  // namespace
}  // namespace ombrix
