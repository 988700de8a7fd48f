// The update and its pre-flight check as values: each way they end gives its kind with the
// data a front end needs, the box shown is the text derived from that outcome, and each kind
// has its own stable word.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "device/device_link.h"
#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

using sim::FaultKind;

// --- the update

struct UpdateCase {
  std::string name;
  std::function<void(UpdateRig&)> arrange;
  // Runs after the image is stored and before the job is made, so a row can alter the flash, the
  // faults or the restart behaviour that the worker will meet.
  UpdateOutcomeKind kind;
  UpdatePhase phase;
  // Start of the block the run ended at; 0 in the rows that do not end on a block.
  std::uint32_t address;
  std::uint32_t blocksRewritten;
  // Stays 0 in the rows that end before a version is read back after the restart.
  std::uint32_t versionAfter;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
  // otherwise dump the bytes of the struct.
  friend void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateOutcomeTest : public ::testing::TestWithParam<UpdateCase> {};

// Runs the worker directly, without the pre-flight check. The image is 12288 bytes, that is 3
// blocks of 4096, and the outcome must report those 3 blocks even when the run is refused before
// the first one.
TEST_P(UpdateOutcomeTest, EndsInItsKindWithWhereAndItsBoxIsTheOutcomesText) {
  const UpdateCase& c = GetParam();
  UpdateRig rig;
  rig.StoreImage({.imageSize = 12288, .version = 231});
  c.arrange(rig);
  UpdateJob job = rig.Job();
  // With no pre-flight to ask the controller, the version before the update is put into the job by
  // hand; it has to come back unchanged as versionBefore.
  job.deviceVersion = VersionValue(230, 0);
  const UpdateOutcome outcome = rig.parts.UpdateWorker(std::move(job));

  // Comparing words lets a failure print a readable name for the kind. Turning one side into a
  // std::string makes this a comparison of the characters, not of two pointers.
  EXPECT_EQ(OutcomeWord(outcome.kind), std::string(OutcomeWord(c.kind)));
  EXPECT_EQ(outcome.phase, c.phase);
  EXPECT_EQ(outcome.address, c.address);
  EXPECT_EQ(outcome.blocks, 3u);
  EXPECT_EQ(outcome.blocksRewritten, c.blocksRewritten);
  EXPECT_EQ(outcome.versionBefore, VersionValue(230, 0));
  EXPECT_EQ(outcome.versionAfter, c.versionAfter);
  EXPECT_EQ(outcome.imageVersion, VersionValue(231, 0));
  EXPECT_EQ(outcome.Succeeded(), c.kind == UpdateOutcomeKind::Success);
  EXPECT_EQ(rig.messages.Texts().back(), UpdateOutcomeText(outcome));
  // The worker has to release its handle on every ending listed below, failures included.
  EXPECT_EQ(rig.backend.OpenHandleCount(), 0);
}

// The flash holds the image but in block 1, so one block needs rewriting.
void OneBlockDiffers(UpdateRig& rig) {
  // The order matters: filling the flash after the single byte was changed would wipe out the
  // difference. Offset 4096 + 9 = 4105 lies in block 1, which spans 4096 to 8191.
  rig.FlashHoldsImage();
  rig.controller.SetFlash(4096 + 9, {0x00});
}

// Rows that leave the flash alone start with all 3 blocks unlike the image, so a run that gets
// through programming rewrites 3; rows using OneBlockDiffers rewrite at most 1. A version after
// the update is expected only in the rows that reach the Done phase, and VersionMismatch is one of
// them: the controller came back, but still with 2.30's value.
INSTANTIATE_TEST_SUITE_P(
    Endings, UpdateOutcomeTest,
    ::testing::Values(
        UpdateCase{"Success", OneBlockDiffers, UpdateOutcomeKind::Success, UpdatePhase::Done, 0, 1,
                   VersionValue(231, 0)},
        UpdateCase{"EveryBlockRewritten", [](UpdateRig&) {}, UpdateOutcomeKind::Success, UpdatePhase::Done, 0, 3,
                   VersionValue(231, 0)},
        UpdateCase{"InitializationRefused",
                   [](UpdateRig& r) {
                     // A count of -1 keeps the fault from running out, so a repeated command is
                     // refused as well.
                     r.controller.AddFault({.kind = FaultKind::Refuse, .command = command_code::kBeginUpdate, .times = -1});
                   },
                   UpdateOutcomeKind::InitializationRefused, UpdatePhase::Beginning, 0, 0, 0},
        UpdateCase{"EraseFailsThreeTimes",
                   [](UpdateRig& r) {
                     // The range picks out the erase at 8192, the start of block 2. Blocks 0 and 1
                     // are rewritten before it, hence 2 blocks rewritten and address 8192.
                     r.controller.AddFault({.kind = FaultKind::Refuse, .command = command_code::kEraseFlash,
                                            .times = -1, .addressFrom = 8192, .addressTo = 8193});
                   },
                   UpdateOutcomeKind::BlockFailed, UpdatePhase::Erasing, 8192, 2, 0},
        UpdateCase{"WriteFailsThreeTimes",
                   [](UpdateRig& r) {
                     // With blocks 0 and 2 already equal, block 1 is the only one to be written.
                     // Its writes are refused every time, so it never counts as rewritten and the
                     // expected figure is 0.
                     OneBlockDiffers(r);
                     r.controller.AddFault({.kind = FaultKind::Refuse, .command = command_code::kWriteFirmware,
                                            .times = -1, .addressFrom = 4096, .addressTo = 8192});
                   },
                   UpdateOutcomeKind::BlockFailed, UpdatePhase::Writing, 4096, 0, 0},
        UpdateCase{"VerifyMismatch",
                   [](UpdateRig& r) {
                     // The write is accepted but one byte, at 4142, lands wrong. The block
                     // therefore counts as rewritten, and the damage surfaces only in
                     // verification, which reports the start of the block, 4096, and not the byte.
                     OneBlockDiffers(r);
                     r.controller.AddFault({.kind = FaultKind::CorruptWrite, .command = command_code::kWriteFirmware,
                                            .addressFrom = 4096 + 46, .addressTo = 4096 + 47});
                   },
                   UpdateOutcomeKind::VerifyMismatch, UpdatePhase::Verifying, 4096, 1, 0},
        UpdateCase{"NotBack", [](UpdateRig& r) { r.controller.SetRestartBehaviour({.comesBack = false}); },
                   UpdateOutcomeKind::NotBack, UpdatePhase::WaitingForController, 0, 3, 0},
        UpdateCase{"VersionMismatch",
                   [](UpdateRig& r) { r.controller.SetRestartBehaviour({.version = VersionValue(230, 0)}); },
                   UpdateOutcomeKind::VersionMismatch, UpdatePhase::Done, 0, 3, VersionValue(230, 0)}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(UpdateOutcomeNoDeviceTest, JobWithoutAHandleEndsSilentlyAsNoController) {
  UpdateRig rig;
  rig.StoreImage({});
  // The image is valid, so the empty device handle is the one thing that can end this run.
  const UpdateOutcome outcome = rig.parts.UpdateWorker(UpdateJob{.device = {}, .image = rig.Image()});
  EXPECT_EQ(outcome.kind, UpdateOutcomeKind::NoController);
  EXPECT_TRUE(rig.messages.Shown().empty());
  // An empty transcript shows that no report went either way, in addition to no box being shown.
  EXPECT_TRUE(rig.controller.Transcript().empty());
}

// --- the pre-flight check

struct PreflightCase {
  std::string name;
  std::function<void(UpdateRig&)> arrange;
  PreflightOutcomeKind kind;
  // Rows that do not end because of the image leave this out and so expect None.
  ImageProblem problem = ImageProblem::None;
};

class PreflightOutcomeTest : public ::testing::TestWithParam<PreflightCase> {};

TEST_P(PreflightOutcomeTest, EndsInItsKindAndShowsOnlyTheOutcomesText) {
  const PreflightCase& c = GetParam();
  UpdateRig rig;
  // The product id matches the controller's, so without a change from the row the check passes and
  // ends as Started.
  rig.StoreImage({.imageSize = 4096, .version = 231, .productId = kControllerProductId});
  c.arrange(rig);
  const PreflightOutcome outcome = rig.selection.CheckAndStart();

  EXPECT_EQ(OutcomeWord(outcome.kind), std::string(OutcomeWord(c.kind)));
  EXPECT_EQ(outcome.problem, c.problem);
  const std::optional<std::string> text = PreflightOutcomeText(outcome, rig.texts);
  const std::vector<std::string> shown = rig.messages.Texts();
  // Some endings have no text of their own. Where there is one it must be the last box, since a
  // question may have come before it; the assertion keeps back() from being called on an empty
  // list.
  if (text) {
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), *text);
  }
  if (outcome.kind == PreflightOutcomeKind::Started) {
    // Nothing here sets the version by hand, unlike in the worker's test: the check has to obtain
    // it from the controller.
    EXPECT_EQ(outcome.deviceVersion, VersionValue(230, 0));
    EXPECT_EQ(outcome.image, kImagePath);
    rig.worker.running.reset();  // the stand-in worker never ran
  }
}

// The two short files sit right at their limits: 27 bytes is one less than the 28-byte header, and
// 28 + 4095 is one less than the header with its 4096-byte payload. Both end as ImageRefused, so
// only the problem tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Endings, PreflightOutcomeTest,
    ::testing::Values(
        PreflightCase{"Started", [](UpdateRig&) {}, PreflightOutcomeKind::Started},
        PreflightCase{"WorkerNotStarted", [](UpdateRig& r) { r.worker.startSucceeds = false; },
                      PreflightOutcomeKind::WorkerNotStarted},
        PreflightCase{"NothingChosen", [](UpdateRig& r) { r.chooser.choice.reset(); },
                      PreflightOutcomeKind::NothingChosen},
        PreflightCase{"FileNotOpened", [](UpdateRig& r) { r.imageFile.GoneAfter(0); },
                      PreflightOutcomeKind::FileNotOpened, ImageProblem::NotOpened},
        PreflightCase{"TooShortForAHeader",
                      [](UpdateRig& r) { r.imageFile.Store(kImagePath, std::vector<std::uint8_t>(27)); },
                      PreflightOutcomeKind::ImageRefused, ImageProblem::TooShort},
        PreflightCase{"Incomplete", [](UpdateRig& r) { r.imageFile.TruncatedAfter(0, 28 + 4095); },
                      PreflightOutcomeKind::ImageRefused, ImageProblem::Incomplete},
        PreflightCase{"NoController", [](UpdateRig& r) { r.controller.Unplug(); }, PreflightOutcomeKind::NoController},
        PreflightCase{"Cancelled", [](UpdateRig& r) { r.messages.AnswerNext(MessageAnswer::Cancel); },
                      PreflightOutcomeKind::Cancelled}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(PreflightOtherProductTest, CarriesBothIdsAndItsRefusalText) {
  UpdateRig rig;
  // The low 16 bits of 0x1C3BE are 0xC3BE, the controller's own id. A comparison cut down to 16
  // bits would accept this image, so the whole value has to be compared and carried.
  rig.StoreImage({.productId = 0x1C3BE});
  const PreflightOutcome outcome = rig.selection.CheckAndStart();
  EXPECT_EQ(outcome.kind, PreflightOutcomeKind::OtherProduct);
  EXPECT_EQ(outcome.problem, ImageProblem::OtherProduct);
  EXPECT_EQ(outcome.ImageProductId(), 0x1C3BEu);
  EXPECT_EQ(outcome.controllerProductId, kControllerProductId);
  // The full list is compared, so the refusal must be the only box: no question may come before
  // it.
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{"The firmware is not supported \nfilePid:1c3be \nfind pid:c3be \n"});
}

TEST(PreflightOutcomeWhileRunningTest, SecondClickIsUpdateRunningAndTouchesNothing) {
  UpdateRig rig;
  rig.StoreImage({});
  ASSERT_EQ(rig.selection.CheckAndStart().kind, PreflightOutcomeKind::Started);
  EXPECT_EQ(rig.selection.CheckAndStart().kind, PreflightOutcomeKind::UpdateRunning);
  // Still 1 after two clicks: the second one is turned away before the file chooser opens.
  EXPECT_EQ(rig.chooser.shown, 1);
  // No worker will report the end, so the test ends the session itself.
  rig.parts.session.OnUpdateEnded();
  rig.worker.running.reset();
}

// The localized refusals follow the text port's language; the worker's texts are the same in both.
TEST(PreflightTextTest, LocalizedTextsComeFromTheTextPortsLanguage) {
  FakeTexts chinese(TextSet::Chinese);
  PreflightOutcome outcome;
  // Only the kind is set and the other fields keep their defaults, so these texts must follow from
  // the kind and the language alone.
  outcome.kind = PreflightOutcomeKind::NoController;
  EXPECT_EQ(PreflightOutcomeText(outcome, chinese), std::string(LocalizedText(TextSet::Chinese, TextId::NoController)));
  outcome.kind = PreflightOutcomeKind::ImageRefused;
  EXPECT_EQ(PreflightOutcomeText(outcome, chinese),
            std::string(LocalizedText(TextSet::Chinese, TextId::ImageNotRecognized)));
  outcome.kind = PreflightOutcomeKind::WorkerNotStarted;
  EXPECT_EQ(PreflightOutcomeText(outcome, chinese), std::string(kUpdateErrorText));
  outcome.kind = PreflightOutcomeKind::FileNotOpened;
  // No text at all for this kind, which is different from an empty one: a caller must test the
  // optional before showing it.
  EXPECT_EQ(PreflightOutcomeText(outcome, chinese), std::nullopt);
}

// --- the words

TEST(OutcomeWordTest, EveryKindHasItsOwnLowercaseWord) {
  // The order of the rows matters: the 8 update kinds come first and the pre-flight kinds follow,
  // because the uniqueness check below starts at index 8. A row added to the first group moves
  // that index.
  const std::vector<std::pair<std::string, std::string>> words = {
      {OutcomeWord(UpdateOutcomeKind::Success), "success"},
      {OutcomeWord(UpdateOutcomeKind::InitializationRefused), "initialization-refused"},
      {OutcomeWord(UpdateOutcomeKind::BlockFailed), "block-failed"},
      {OutcomeWord(UpdateOutcomeKind::VerifyMismatch), "verify-mismatch"},
      {OutcomeWord(UpdateOutcomeKind::ImageUnreadable), "image-unreadable"},
      {OutcomeWord(UpdateOutcomeKind::NotBack), "not-back"},
      {OutcomeWord(UpdateOutcomeKind::VersionMismatch), "version-mismatch"},
      {OutcomeWord(UpdateOutcomeKind::NoController), "no-controller"},
      {OutcomeWord(PreflightOutcomeKind::Started), "started"},
      {OutcomeWord(PreflightOutcomeKind::WorkerNotStarted), "worker-not-started"},
      {OutcomeWord(PreflightOutcomeKind::NoController), "no-controller"},
      {OutcomeWord(PreflightOutcomeKind::FileNotOpened), "file-not-opened"},
      {OutcomeWord(PreflightOutcomeKind::ImageRefused), "image-refused"},
      {OutcomeWord(PreflightOutcomeKind::OtherProduct), "other-product"},
      {OutcomeWord(PreflightOutcomeKind::Cancelled), "cancelled"},
      {OutcomeWord(PreflightOutcomeKind::NothingChosen), "nothing-chosen"},
      {OutcomeWord(PreflightOutcomeKind::UpdateRunning), "update-running"},
  };
  std::set<std::string> preflight;
  for (const auto& [word, expected] : words) EXPECT_EQ(word, expected);
  // A set drops duplicates, so 9 pre-flight rows must leave 9 entries. The two groups are kept
  // apart because both have a "no-controller".
  for (std::size_t i = 8; i < words.size(); ++i) preflight.insert(words[i].first);
  EXPECT_EQ(preflight.size(), words.size() - 8) << "each pre-flight kind has a word of its own";
}

// Each image problem the pre-flight meets keeps the pre-flight word scripts have always read.
TEST(OutcomeWordTest, AnImageProblemKeepsItsPreflightWord) {
  // Several problems share one word: a file too short, incomplete or too large is "image-refused"
  // each time, so the word alone does not tell which it was.
  const std::vector<std::pair<ImageProblem, std::string>> words = {
      {ImageProblem::None, "passed"},           {ImageProblem::NotOpened, "file-not-opened"},
      {ImageProblem::Unreadable, "file-unreadable"}, {ImageProblem::TooShort, "image-refused"},
      {ImageProblem::Incomplete, "image-refused"},   {ImageProblem::TooLarge, "image-refused"},
      {ImageProblem::OtherProduct, "other-product"},
  };
  // Goes through the kind, as problem to kind to word, so a change in either mapping shows here.
  // The problem's own word labels a failure, since the expected words repeat between rows.
  for (const auto& [problem, word] : words) EXPECT_EQ(OutcomeWord(PreflightKindFor(problem)), word) << ImageProblemWord(problem);
}

}  // namespace
}  // namespace ombrix::testing
