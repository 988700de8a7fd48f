// Progress as values: every step of an update with its block, what was written so far, the
// probes of the reconnection poll, and the exchange's notice of a try that brought no answer.
#include <gtest/gtest.h>

#include "device/device_link.h"
#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

using Phase = UpdatePhase;

// Keeps order and repeats, so a step that is missing, doubled or out of place shows up in the
// comparison.
std::vector<Phase> Phases(const std::vector<ProgressEvent>& events) {
  std::vector<Phase> phases;
  for (const ProgressEvent& event : events) phases.push_back(event.phase);
  return phases;
}

// 10000 bytes make blocks of 4096, 4096 and 1808. Only block 1 differs, so it alone gets Erasing
// and Writing between the comparisons, and all three blocks are verified afterwards.
TEST(ProgressEventTest, EveryStepInOrderWithItsBlockAndTheBytesWrittenSoFar) {
  UpdateRig rig;
  rig.StoreImage({.imageSize = 10000});
  rig.FlashHoldsImage();
  rig.controller.SetFlash(4096 + 3, {0x00});
  rig.RunWorker();
  ASSERT_EQ(rig.messages.Texts(), std::vector<std::string>{kUpdateSuccessText});

  const std::vector<ProgressEvent> events = rig.progress.Events();
  EXPECT_EQ(Phases(events),
            (std::vector<Phase>{Phase::Beginning, Phase::Comparing, Phase::Comparing, Phase::Erasing, Phase::Writing,
                                Phase::Comparing, Phase::Verifying, Phase::Verifying, Phase::Verifying, Phase::Ending,
                                Phase::Restarting, Phase::WaitingForController, Phase::CheckingVersion, Phase::Done}));
  // The indices used below are positions in the list above and move with it: 4 is the writing of
  // block 1, 5 the comparison of block 2, 11 the first probe.
  const ProgressEvent& writing = events.at(4);
  EXPECT_EQ(writing.block, 1u);
  EXPECT_EQ(writing.address, 4096u);
  EXPECT_EQ(writing.length, 4096u);
  EXPECT_EQ(writing.attempt, 1);
  EXPECT_EQ(writing.bytesWritten, 0u);  // not yet: it begins
  const ProgressEvent& last = events.at(5);
  EXPECT_EQ(last.block, 2u);
  EXPECT_EQ(last.length, 10000u - 8192u);
  EXPECT_EQ(last.bytesWritten, 4096u);
  EXPECT_EQ(last.imageSize, 10000u);
  const ProgressEvent& probe = events.at(11);
  EXPECT_EQ(probe.probe, 1);
  EXPECT_EQ(probe.probes, kReconnectProbes);

  // One detail for each block: 0 after the equal block 0, 4096 once block 1 is rewritten, and
  // still 4096 after the equal block 2.
  std::vector<std::uint32_t> written;
  for (const ProgressDetail& detail : rig.progress.Details()) written.push_back(detail.bytesWritten);
  EXPECT_EQ(written, (std::vector<std::uint32_t>{0, 4096, 4096}));
  EXPECT_TRUE(rig.progress.Notices().empty());
}

TEST(ProgressEventTest, BlockTriedAgainCountsItsAttemptsAndTheProbesCountUp) {
  UpdateRig rig;
  rig.controller.SetRestartBehaviour({.comesBack = false});
  // A command is given up after kSendCommandTries sends without an answer, so twice that number
  // uses up two attempts at the block and lets the third through.
  rig.controller.AddFault(
      {.kind = sim::FaultKind::NoAnswer, .command = command_code::kEraseFlash, .times = 2 * kSendCommandTries});
  rig.RunWorker({.imageSize = 4096});

  std::vector<int> attempts;
  std::vector<int> probes;
  for (const ProgressEvent& event : rig.progress.Events()) {
    // Each attempt starts again with the comparison, so these events alone give the attempt
    // numbers.
    if (event.phase == Phase::Comparing) attempts.push_back(event.attempt);
    if (event.phase == Phase::WaitingForController) probes.push_back(event.probe);
  }
  EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(probes.size(), static_cast<std::size_t>(kReconnectProbes));
  EXPECT_EQ(probes.back(), kReconnectProbes);
  // Done closes the events even though the controller never came back: it marks the end, not a
  // success.
  EXPECT_EQ(rig.progress.Events().back().phase, Phase::Done);
}

TEST(ExchangeNoticeTest, EachTryWithoutAnAnswerIsToldWithItsNumber) {
  UpdateRig rig;
  rig.controller.AddFault({.kind = sim::FaultKind::NoAnswer, .command = command_code::kGetDevicePid,
                           .times = kSendCommandTries});
  rig.RunWorker({});
  std::vector<std::pair<int, int>> tries;
  for (const ExchangeNotice& notice : rig.progress.Notices()) {
    EXPECT_EQ(notice.command, command_code::kGetDevicePid);
    tries.emplace_back(notice.attempt, notice.tries);
  }
  // The number of the try comes first, then how many there are; the last try is told of as well.
  EXPECT_EQ(tries, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

// The controller vanishes at a comparison. That is a lost device and not a silent one, so no
// notice of a missing answer may appear.
TEST(ExchangeNoticeTest, AControllerThatIsGoneIsNotToldOfAsNotAnswering) {
  UpdateRig rig;
  rig.controller.AddFault({.kind = sim::FaultKind::Unplug, .command = command_code::kCompareBlockCrc});
  rig.RunWorker({});
  EXPECT_TRUE(rig.progress.Notices().empty());
}

}  // namespace
}  // namespace ombrix::testing
