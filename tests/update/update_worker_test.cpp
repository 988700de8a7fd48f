// The worker against the simulated controller: block walk and positions, what is rewritten,
// the reconnection poll, the result texts, and every way it ends early.
#include <gtest/gtest.h>

#include <map>

#include "device/device_link.h"
#include "device/reports.h"
#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

using std::chrono::milliseconds;
using sim::Fault;
using sim::FaultKind;

// Flash addresses of the host's requests of one command (param2 of erase and write, the first
// data word of a CRC request).
std::vector<std::uint32_t> Addresses(const sim::SimController& controller, std::uint32_t command) {
  std::vector<std::uint32_t> addresses;
  for (const Report& report : controller.Sent(command)) {
    const std::size_t at = command == command_code::kCompareBlockCrc ? command_report::data : command_report::param2;
    addresses.push_back(GetLe32(&report[at]));
  }
  return addresses;
}

std::vector<std::string> Repeat(const std::string& text, int times, std::vector<std::string> then = {}) {
  std::vector<std::string> texts(static_cast<std::size_t>(times), text);
  texts.insert(texts.end(), then.begin(), then.end());
  return texts;
}

class WorkerTest : public ::testing::Test {
 protected:
  // Whatever the path, the worker leaves no handle open, and none is open while it sleeps in
  // the poll: the job's handle is closed after its last command, a probe's after its probe.
  void TearDown() override {
    EXPECT_EQ(rig.backend.OpenHandleCount(), 0);
    for (int open : rig.workerClock.openHandlesAtSleep) EXPECT_EQ(open, 0);
  }

  // The update ended before EndUpdate: nothing ended, restarted or probed.
  void ExpectEndedBeforeEndUpdate() {
    EXPECT_TRUE(rig.controller.Sent(command_code::kEndUpdate).empty());
    EXPECT_EQ(rig.controller.RestartCount(), 0);
    EXPECT_TRUE(rig.workerClock.sleeps.empty());
  }

  UpdateRig rig;
};

// --- the block walk and the bar

struct PositionCase {
  std::uint32_t imageSize;
  std::size_t positionCount;
  std::map<std::size_t, int> positions;  // index of the position sent -> its value
  friend void PrintTo(const PositionCase& c, std::ostream* os) { *os << "imageSize " << c.imageSize; }
};

class PositionTest : public WorkerTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTest, EveryBlockRewrittenWithItsPositionAndTheUpdateSucceeds) {
  const PositionCase& c = GetParam();
  rig.RunWorker({.imageSize = c.imageSize});

  const std::vector<int> positions = rig.progress.Positions();
  ASSERT_EQ(positions.size(), c.positionCount);
  for (const auto& [index, position] : c.positions) EXPECT_EQ(positions[index], position) << "position " << index;

  // One attempt per block, each rewriting it; blocks of 4096 and a shorter last one.
  std::vector<std::uint32_t> blocks;
  for (std::uint32_t address = 0; address < c.imageSize; address += kBlockSize) blocks.push_back(address);
  EXPECT_EQ(rig.controller.ErasedBlocks(), blocks);
  const std::vector<ProgressDetail> details = rig.progress.Details();
  for (std::size_t i = 0; i < details.size(); ++i) {
    EXPECT_EQ(details[i].bytesDone, std::min<std::uint32_t>(blocks[i] + kBlockSize, c.imageSize));
    EXPECT_EQ(details[i].imageSize, c.imageSize);
    EXPECT_TRUE(details[i].blockRewritten);
  }
  // Compared twice (programming, verification), erased, written: the flash is the image.
  EXPECT_EQ(Addresses(rig.controller, command_code::kCompareBlockCrc).size(), 2 * blocks.size());
  const std::vector<std::uint8_t> flash = rig.controller.Flash();
  EXPECT_TRUE(std::equal(rig.payload.begin(), rig.payload.end(), flash.begin()));
  EXPECT_EQ(rig.controller.EndedSize(), c.imageSize);
  EXPECT_EQ(rig.controller.RestartCount(), 1);
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kUpdateSuccessText});
}

INSTANTIATE_TEST_SUITE_P(
    ImageSizes, PositionTest,
    ::testing::Values(PositionCase{0, 0, {}},  // no block command, no position; end, restart, poll
                      PositionCase{4096, 1, {{0, 100}}},
                      PositionCase{5000, 2, {{0, 81}, {1, 100}}},
                      PositionCase{8192, 2, {{0, 50}, {1, 100}}},
                      PositionCase{10000, 3, {{0, 40}, {1, 81}, {2, 100}}},
                      PositionCase{12288, 3, {{0, 33}, {1, 66}, {2, 100}}},
                      // Single precision: 53 and 59 hundredths come out a little below.
                      PositionCase{409600, 100, {{0, 1}, {52, 52}, {58, 58}, {99, 100}}}),
    [](const auto& testCase) { return "Bytes" + std::to_string(testCase.param.imageSize); });

TEST(ProgressPositionTest, SinglePrecisionTruncatedTowardZero) {
  EXPECT_EQ(ProgressPosition(53 * 4096, 409600.0f), 52);
  EXPECT_EQ(ProgressPosition(59 * 4096, 409600.0f), 58);
  EXPECT_EQ(ProgressPosition(54 * 4096, 409600.0f), 54);
  EXPECT_EQ(ProgressPosition(409600, 409600.0f), 100);
  EXPECT_EQ(ProgressPosition(0xFFFFFFFFu, 4294967295.0f), 100);
  EXPECT_EQ(ProgressPosition(0, 0.0f), 100);  // nothing to program is complete, not a NaN
}

TEST_F(WorkerTest, BlocksThatAlreadyMatchAreNeitherErasedNorWritten) {
  rig.StoreImage({.imageSize = 10000});
  rig.FlashHoldsImage();
  rig.RunWorker();

  EXPECT_EQ(rig.controller.EraseCount(), 0);
  EXPECT_TRUE(rig.controller.Sent(command_code::kWriteFirmware).empty());
  EXPECT_EQ(rig.progress.Positions(), (std::vector<int>{40, 81, 100}));
  for (const ProgressDetail& detail : rig.progress.Details()) EXPECT_FALSE(detail.blockRewritten);
  // Verification, end, restart and poll follow all the same.
  EXPECT_EQ(Addresses(rig.controller, command_code::kCompareBlockCrc),
            (std::vector<std::uint32_t>{0, 4096, 8192, 0, 4096, 8192}));
  EXPECT_EQ(rig.controller.RestartCount(), 1);
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kUpdateSuccessText});
}

TEST_F(WorkerTest, OnlyTheBlockThatDiffersIsErasedAndWritten) {
  rig.StoreImage({.imageSize = 12288});
  rig.FlashHoldsImage();
  rig.controller.SetFlash(4096 + 100, {0x00});
  rig.RunWorker();

  EXPECT_EQ(rig.controller.ErasedBlocks(), std::vector<std::uint32_t>{4096});
  const std::vector<std::uint32_t> writes = Addresses(rig.controller, command_code::kWriteFirmware);
  EXPECT_EQ(writes.size(), 90u);
  for (std::uint32_t address : writes) EXPECT_TRUE(address >= 4096 && address < 8192) << address;
  std::vector<bool> rewritten;
  for (const ProgressDetail& detail : rig.progress.Details()) rewritten.push_back(detail.blockRewritten);
  EXPECT_EQ(rewritten, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(rig.controller.Flash()[4096 + 100], rig.payload[4096 + 100]);
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kUpdateSuccessText});
}

// --- the start

TEST_F(WorkerTest, NoDeviceEndsAtOnceWithoutAWord) {
  rig.StoreImage({});
  rig.parts.UpdateWorker(UpdateJob{.device = {}, .image = rig.Image()});
  EXPECT_TRUE(rig.controller.Transcript().empty());
  EXPECT_TRUE(rig.messages.Shown().empty());
  EXPECT_TRUE(rig.progress.Positions().empty());
}

TEST_F(WorkerTest, RefusedStartReportsInitializationError) {
  rig.controller.AddFault({.kind = FaultKind::Refuse, .command = command_code::kBeginUpdate, .times = -1});
  rig.RunWorker({});
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kInitializationErrorText});
  EXPECT_TRUE(rig.controller.Sent(command_code::kCompareBlockCrc).empty());
  EXPECT_TRUE(rig.progress.Positions().empty());
  ExpectEndedBeforeEndUpdate();
}

// --- end, restart and the controller's return

TEST_F(WorkerTest, ControllerThatNeverReturnsIsProbedTwentyTimes) {
  rig.controller.SetRestartBehaviour({.comesBack = false});
  rig.RunWorker({});
  EXPECT_EQ(rig.workerClock.sleeps, std::vector<milliseconds>(kReconnectProbes, kReconnectDelay));
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kUpdateErrorText});
}

TEST(ReconnectionTest, ControllerThatTakesLongerToReturnIsFoundAtALaterProbe) {
  sim::SimConfig config = DefaultSimConfig();
  config.restartDelay = milliseconds{1600};  // leaves 50 ms after the restart, back 1650 ms after it
  UpdateRig rig(config);
  rig.RunWorker({});
  EXPECT_EQ(rig.workerClock.sleeps.size(), 4u);
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kUpdateSuccessText});
  EXPECT_EQ(rig.backend.OpenHandleCount(), 0);
}

TEST_F(WorkerTest, ControllerBackWithAnotherProductIdIsNotAcceptedAndEveryProbeHandleIsClosed) {
  rig.controller.SetRestartBehaviour({.reportedProductId = 0xC3BF});
  rig.RunWorker({});
  // The job's own handle (opened by the rig for the worker), the count of controllers in boot
  // mode before anything is written (the job knows no location), then one per probe.
  std::size_t controllerOpens = 0;
  for (const std::string& path : rig.backend.OpenedPaths())
    controllerOpens += path == sim::SimBackend::BootLoaderPath(rig.controller);
  EXPECT_EQ(controllerOpens, 2u + kReconnectProbes);
  EXPECT_EQ(rig.workerClock.sleeps.size(), static_cast<std::size_t>(kReconnectProbes));
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kUpdateErrorText});
}

TEST_F(WorkerTest, ProductIdIsTakenFromTheJobsHeaderWidenedToThirtyTwoBits) {
  rig.StoreImage({.productId = 0x1C3BE});  // its low half alone would match
  rig.parts.UpdateWorker(rig.Job());
  EXPECT_EQ(rig.workerClock.sleeps.size(), static_cast<std::size_t>(kReconnectProbes));
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kUpdateErrorText});
}

struct VersionCase {
  std::uint16_t imageVersion;
  std::uint16_t imageBeta;
  std::string text;
  friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.text; }
};

class ReturnedVersionTest : public WorkerTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ReturnedVersionTest, FinalTextComparesTheVersionItCameBackWith) {
  rig.controller.SetRestartBehaviour({.version = VersionValue(230, 0)});
  rig.RunWorker({.version = GetParam().imageVersion, .beta = GetParam().imageBeta});
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{GetParam().text});
}

INSTANTIATE_TEST_SUITE_P(Versions, ReturnedVersionTest,
                         ::testing::Values(VersionCase{230, 0, " update success \n"},
                                           VersionCase{231, 0, " update error :e6 -- e7 \n"},
                                           VersionCase{231, 1, " update error :e6 -- 100e7 \n"}));

TEST(VersionResultTest, FormatsBothValuesInLowercaseHexWithoutPadding) {
  EXPECT_EQ(FormatVersionResult(0, 0x100E7), " update error :0 -- 100e7 \n");
  EXPECT_EQ(FormatVersionResult(0xFFFFFFFF, 0xABCDEF01), " update error :ffffffff -- abcdef01 \n");
  EXPECT_EQ(FormatVersionResult(0, 0), " update success \n");
}

TEST_F(WorkerTest, SilentProductIdQueryAtAProbeCountsAsAFailedProbe) {
  rig.controller.AddFault({.kind = FaultKind::NoAnswer, .command = command_code::kGetDevicePid,
                           .times = kSendCommandTries});
  rig.RunWorker({});
  EXPECT_EQ(rig.messages.Texts(), (std::vector<std::string>{"crc error", kUpdateSuccessText}));
  EXPECT_EQ(rig.workerClock.sleeps.size(), 2u);
}

// A boot loader that never heard "the image is complete" is not an updated controller, whatever
// version it tells: here it already runs the image's version, and is still attached.
class EndRefusedTest : public WorkerTest, public ::testing::WithParamInterface<FaultKind> {};

TEST_P(EndRefusedTest, EndsTheUpdateAsAFailureWithoutRestartOrReconnection) {
  rig.controller.AddFault({.kind = GetParam(), .command = command_code::kEndUpdate, .times = -1});
  rig.StoreImage({.version = 230});
  const UpdateOutcome outcome = rig.parts.UpdateWorker(rig.Job());
  EXPECT_EQ(outcome.kind, UpdateOutcomeKind::EndRefused);
  EXPECT_STREQ(OutcomeWord(outcome.kind), "end-refused");
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_TRUE(rig.controller.Sent(command_code::kRestartDevice).empty());
  EXPECT_EQ(rig.controller.RestartCount(), 0);
  EXPECT_TRUE(rig.workerClock.sleeps.empty());  // nothing was waited for
  EXPECT_TRUE(rig.controller.Sent(command_code::kGetDevicePid).empty());  // nobody was looked for
  // The refusal is told as it happens, before the result.
  EXPECT_EQ(rig.messages.Texts(), (std::vector<std::string>{"endUpdate error", kUpdateErrorText}));
}

INSTANTIATE_TEST_SUITE_P(RefusedOrUnanswered, EndRefusedTest, ::testing::Values(FaultKind::Refuse, FaultKind::NoAnswer));

TEST(UpdateOutcomeTest, NoOutcomeIsASuccessUntilTheUpdateSaysSo) { EXPECT_FALSE(UpdateOutcome{}.Succeeded()); }

// --- a block that keeps failing

struct RetryCase {
  std::string name;
  std::vector<Fault> faults;
  std::vector<int> positions;
  std::vector<std::string> texts;
  bool succeeds;
  friend void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }
};

class BlockRetryTest : public WorkerTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(BlockRetryTest, EachAttemptStartsWithTheComparisonAndAThirdFailureEndsTheUpdate) {
  for (const Fault& fault : GetParam().faults) rig.controller.AddFault(fault);
  rig.RunWorker({.imageSize = 8192});
  EXPECT_EQ(rig.progress.Positions(), GetParam().positions);
  EXPECT_EQ(rig.messages.Texts(), GetParam().texts);
  // One comparison per attempt in the programming pass, then one per block in verification.
  const std::size_t attempts = GetParam().positions.size();
  EXPECT_EQ(Addresses(rig.controller, command_code::kCompareBlockCrc).size(),
            attempts + (GetParam().succeeds ? 2 : 0));
  if (!GetParam().succeeds) ExpectEndedBeforeEndUpdate();
}

// An erase that gets no answer fails after all tries of its exchange.
Fault SilentErase(std::uint32_t block, int attempts) {
  return {.kind = FaultKind::NoAnswer, .command = command_code::kEraseFlash, .times = attempts * kSendCommandTries,
          .addressFrom = block, .addressTo = block + 1};
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, BlockRetryTest,
    ::testing::Values(
        RetryCase{"EraseFailsTwice", {SilentErase(4096, 2)}, {50, 50, 50, 100},
                  Repeat("eraseFlash error", 2, {kUpdateSuccessText}), true},
        RetryCase{"EraseFailsThreeTimes", {SilentErase(4096, 3)}, {50, 50, 50, 50},
                  Repeat("eraseFlash error", 3, {kUpdateErrorText}), false},
        // The count is per block: two failures on each of two blocks still succeed.
        RetryCase{"TwoBlocksFailTwiceEach", {SilentErase(0, 2), SilentErase(4096, 2)}, {0, 0, 50, 50, 50, 100},
                  Repeat("eraseFlash error", 4, {kUpdateSuccessText}), true},
        // Each failed write has shown one box per attempt of its piece.
        RetryCase{"WriteAlwaysRefused",
                  {{.kind = FaultKind::Refuse, .command = command_code::kWriteFirmware, .times = -1,
                    .addressFrom = 4096, .addressTo = 8192}},
                  {50, 50, 50, 50},
                  Repeat("writeFirmware error", kBlockAttempts * kWritePieceAttempts, {kUpdateErrorText}), false}),
    [](const auto& testCase) { return testCase.param.name; });

// --- verification

TEST_F(WorkerTest, BlockThatDiffersInVerificationIsReportedAndTheUpdateNotEnded) {
  // The write is acknowledged, but one bit lands flipped.
  rig.controller.AddFault({.kind = FaultKind::CorruptWrite, .command = command_code::kWriteFirmware,
                           .addressFrom = 4096 + 46, .addressTo = 4096 + 47});
  rig.RunWorker({.imageSize = 8192});
  EXPECT_EQ(rig.progress.Positions(), (std::vector<int>{50, 100}));
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kUpdateErrorText});
  EXPECT_EQ(Addresses(rig.controller, command_code::kCompareBlockCrc), (std::vector<std::uint32_t>{0, 4096, 0, 4096}));
  ExpectEndedBeforeEndUpdate();
}

TEST_F(WorkerTest, ComparisonThatFailsInVerificationIsReportedAndTheUpdateNotEnded) {
  rig.controller.AddFault({.kind = FaultKind::NoAnswer, .command = command_code::kCompareBlockCrc, .after = 2,
                           .times = kSendCommandTries});
  rig.RunWorker({.imageSize = 8192});
  EXPECT_EQ(rig.messages.Texts(), (std::vector<std::string>{"crc error", kUpdateErrorText}));
  ExpectEndedBeforeEndUpdate();
}

// --- the image: the job's bytes, never the file (one_read_test.cpp changes the file under it)

TEST_F(WorkerTest, AJobWithoutItsImageIsAFirmwareFileErrorBeforeAnyCommand) {
  rig.StoreImage({.imageSize = 8192});
  UpdateJob job = rig.Job();
  job.image = {};
  const UpdateOutcome outcome = rig.parts.UpdateWorker(std::move(job));
  EXPECT_EQ(outcome.kind, UpdateOutcomeKind::ImageUnreadable);
  EXPECT_TRUE(rig.controller.Transcript().empty());
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kFirmwareFileErrorText});
  ExpectEndedBeforeEndUpdate();
}

}  // namespace
}  // namespace ombrix::testing
