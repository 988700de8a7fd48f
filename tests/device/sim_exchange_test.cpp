// The exchange and the identification queries against the simulated boot loader and its faults,
// on virtual time.
#include <gtest/gtest.h>

#include "device/sim_fixture.h"

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using sim::Fault;
using sim::FaultKind;

// Sends single queries and commands while the simulated controller misbehaves, and measures what
// that costs: requests written, tries used, virtual time spent and messages shown. Each test
// attaches first, then sets up its fault and makes the call. The controller's record of sent
// reports and the clock both run on through a test, so later calls are measured as a difference
// from a value taken before. Waits pass on the virtual clock, which lets a test check timeouts of
// several seconds exactly.
class SimExchangeTest : public testing::SimDeviceTest {};

TEST_F(SimExchangeTest, GetDevicePidThroughAnswersThatMustBeDiscardedOrWaitedFor) {
  struct Case {
    const char* name;
    Fault fault;
    std::size_t requests;  // reports of command 8 written
  };
  // Two requests mean the first answer was dropped or missed and the command was sent again; one
  // means the exchange kept reading or accepted the answer as it was. The 4000 ms delay outlasts a
  // read wait of 3000 ms.
  const Case cases[] = {
      {"busy status word", {.kind = FaultKind::NonZeroWord}, 2},
      {"wrong echo", {.kind = FaultKind::WrongEcho}, 2},
      {"two foreign answers first", {.kind = FaultKind::ForeignAnswers, .count = 2}, 1},  // passed over
      {"answer later than the read waits", {.kind = FaultKind::LateAnswer, .delay = 4000ms}, 2},
      {"length 60", {.kind = FaultKind::OverlongLength, .length = 60}, 1},
  };
  const HidDevice& handle = Attach();
  std::size_t sentBefore = 0;
  for (const auto& c : cases) {
    Fault fault = c.fault;
    // Set here for all cases, so that only the product id request is disturbed.
    fault.command = command_code::kGetDevicePid;
    controller.AddFault(fault);
    EXPECT_EQ(device.link.GetDevicePid(handle).productId, kExpectedProductIdAnswer) << c.name;
    const std::size_t sent = controller.Sent(command_code::kGetDevicePid).size();
    EXPECT_EQ(sent - sentBefore, c.requests) << c.name;
    sentBefore = sent;
    // Let answers to the resends arrive and be read, so the next case starts clean.
    clock.Sleep(5000ms);
    // Reads until nothing is left. An answer still queued here could be taken for the next case's
    // and spoil its request count. The 5000 ms before it outlast the 4000 ms of the late answer.
    std::array<std::uint8_t, 64> stale{};
    while (handle.Read(stale, kReadTimeout) == IoStatus::Done) {
    }
  }
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(SimExchangeTest, OverlongAnswerNeverFillsMoreThan46Bytes) {
  const HidDevice& handle = Attach();
  controller.AddFault({.kind = FaultKind::OverlongLength, .command = command_code::kGetDevicePid, .length = 60});
  std::array<std::uint8_t, 64> destination;
  // A marker value: bytes the exchange leaves alone still hold it afterwards.
  destination.fill(0x5A);
  ASSERT_TRUE(device.link
                  .SendCommand(handle, command_code::kGetDevicePid, 0, 0, 0, nullptr, destination.data(),
                               &device.link.Notices())
                  .Answered());
  EXPECT_EQ(GetLe16(destination.data()), kExpectedProductIdAnswer);
  // Byte 45 is the last that may be copied: data starts at offset 18 of a 64-byte report, which
  // leaves 46 bytes, whatever length the answer claims.
  EXPECT_EQ(destination[45], 0xEE);
  for (std::size_t i = 46; i < destination.size(); ++i) EXPECT_EQ(destination[i], 0x5A) << i;
}

TEST_F(SimExchangeTest, SilentBootLoaderCostsThreeReadTimeouts) {
  const HidDevice& handle = Attach();
  controller.AddFault({.kind = FaultKind::NoAnswer, .times = -1});
  const auto start = clock.Now();
  EXPECT_EQ(device.link.GetDevicePid(handle).productId, 0);
  const auto spent = clock.Now() - start;
  EXPECT_GE(spent, 3 * 3000ms);
  // Allows 100 ms per try on top of the read timeouts; a fourth timeout would break it.
  EXPECT_LT(spent, 3 * 3000ms + 3 * 100ms);
  EXPECT_EQ(controller.Sent(command_code::kGetDevicePid).size(), 3U);
  // A failed product id query shows the same text as a failed block compare.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"crc error"});
}

TEST_F(SimExchangeTest, RefusalsEndTheExchangeAfterTheResendBound) {
  const HidDevice& handle = Attach();
  controller.AddFault({.kind = FaultKind::Refuse, .command = command_code::kBeginUpdate, .times = -1});
  const ExchangeResult refused = device.commands.BeginUpdate(handle);
  EXPECT_EQ(refused.kind, ExchangeEnd::Refused);
  EXPECT_EQ(refused.status, static_cast<std::uint16_t>(sim::SimStatus::Refused));
  EXPECT_EQ(refused.tries, 1);  // refusals use no try
  // The first report plus kMaxResends repeats, all within the one try.
  EXPECT_EQ(controller.Sent(command_code::kBeginUpdate).size(), 1U + kMaxResends);
  EXPECT_EQ(controller.BeginCount(), 0);
}

TEST_F(SimExchangeTest, UnpluggedControllerFailsWithoutWaitingOutTheTimeouts) {
  const HidDevice& handle = Attach();
  controller.Unplug();
  const auto start = clock.Now();
  const ExchangeResult gone = device.commands.BeginUpdate(handle);
  EXPECT_EQ(gone.kind, ExchangeEnd::Gone);
  // Every try is still used up, but none waits for an answer, which the time limit below checks
  // for both calls.
  EXPECT_EQ(gone.tries, kSendCommandTries);
  EXPECT_EQ(device.link.GetDeviceVersion(handle).version, 0U);
  EXPECT_LT(clock.Now() - start, 100ms);
}

TEST_F(SimExchangeTest, WritesThatStayPendingAreCancelledBeforeTheExchangeReturns) {
  const HidDevice& handle = Attach();
  // The first write never ends by itself: its try reads nothing, the second try gets through.
  controller.AddFault({.kind = FaultKind::WriteStaysPending, .command = command_code::kBeginUpdate});
  EXPECT_TRUE(device.commands.BeginUpdate(handle).Answered());
  EXPECT_EQ(backend.PendingWritesCancelled(), 1);
  EXPECT_EQ(controller.BeginCount(), 1);  // the cancelled one never reached the boot loader
}

TEST_F(SimExchangeTest, GetDeviceVersion) {
  const HidDevice& handle = Attach();
  EXPECT_EQ(device.link.GetDeviceVersion(handle).version, 230U);

  // Uses up four of the five tries, the most that can fail with the version still read.
  controller.AddFault({.kind = FaultKind::NoAnswer, .command = sim::kVersionRequestCommand, .times = 4});
  EXPECT_EQ(device.link.GetDeviceVersion(handle).version, 230U);  // the fifth try answers

  controller.AddFault({.kind = FaultKind::NoAnswer, .command = sim::kVersionRequestCommand, .times = -1});
  // The calls above have already written requests, so only the growth from here counts.
  const std::size_t before = controller.Sent(sim::kVersionRequestCommand).size();
  const auto start = clock.Now();
  EXPECT_EQ(device.link.GetDeviceVersion(handle).version, 0U);
  EXPECT_EQ(controller.Sent(sim::kVersionRequestCommand).size() - before, 5U);
  EXPECT_GE(clock.Now() - start, 5 * 3000ms);
  // Unlike the product id query, the version query fails silently: version 0 is the only sign.
  EXPECT_TRUE(messages.Shown().empty());
}

}  // namespace
}  // namespace ombrix
