// An update works on one read of its image: the header and the payload it announces are read
// when the update starts, and the checks, every comparison, every piece and the verification
// are served from those bytes, whatever happens to the file afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "update/image_source.h"
#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

bool FlashHolds(const sim::SimController& controller, const std::vector<std::uint8_t>& payload) {
  const std::vector<std::uint8_t> flash = controller.Flash();
  return flash.size() >= payload.size() && std::equal(payload.begin(), payload.end(), flash.begin());
}

struct ChangeCase {
  std::string name;
  std::function<void(UpdateRig&)> change;  // what happens to the file once the check has read it
  friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class ChangedAfterTheReadTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedAfterTheReadTest, ChangesNothingWritten) {
  UpdateRig rig;
  rig.StoreImage({.imageSize = 3 * 4096 + 100});
  const std::vector<std::uint8_t> checked = rig.payload;
  // The worker starts after the check has read the image; the file changes before its first
  // command, so any read of it during the update would find the change.
  rig.worker.start = [&rig](UpdateJob job) {
    GetParam().change(rig);
    rig.parts.UpdateWorker(std::move(job));
  };
  rig.selection.OnUsbUpdate();

  EXPECT_EQ(rig.messages.Texts().back(), kUpdateSuccessText);
  EXPECT_TRUE(FlashHolds(rig.controller, checked));
  // The header and its length, then the image: nothing more, whatever the update needed.
  EXPECT_EQ(rig.imageFile.Reads(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ChangedAfterTheReadTest,
    ::testing::Values(
        ChangeCase{"Truncated", [](UpdateRig& r) { r.imageFile.TruncatedAfter(0, 28 + 5000); }},
        ChangeCase{"Removed", [](UpdateRig& r) { r.imageFile.GoneAfter(0); }},
        ChangeCase{"Replaced",
                   [](UpdateRig& r) {
                     std::vector<std::uint8_t> other = MakeImageFile(r.header, r.payload);
                     for (std::size_t i = 28; i < other.size(); ++i) other[i] ^= 0x5A;
                     r.imageFile.Store(kImagePath, other);
                   }}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(OneReadTest, AnImageThatCannotBeReadAfterItsHeaderIsAFirmwareFileError) {
  UpdateRig rig;
  rig.StoreImage({.imageSize = 8192});
  rig.imageFile.TruncatedAfter(1, 28 + 100);  // cut short between the header and the image
  const PreflightOutcome outcome = rig.selection.CheckAndStart();
  EXPECT_EQ(outcome.kind, PreflightOutcomeKind::FileUnreadable);
  EXPECT_EQ(outcome.problem, ImageProblem::Unreadable);
  EXPECT_STREQ(OutcomeWord(outcome.kind), "file-unreadable");
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{kFirmwareFileErrorText});
  EXPECT_TRUE(rig.backend.OpenedPaths().empty());  // the controller is not even looked for
  EXPECT_EQ(rig.worker.starts, 0);
}

TEST(OneReadTest, AHeaderAnnouncingMoreThanAnyImageIsRefusedUnread) {
  UpdateRig rig;
  rig.StoreImage({.imageSize = 4096});
  FirmwareHeader huge = rig.header;
  const auto size = static_cast<std::uint32_t>(kLargestImageFile - kFirmwareHeaderSize + 1);
  for (int i = 0; i < 4; ++i) huge.imageSize.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  rig.imageFile.Store(kImagePath, MakeImageFile(huge, {}));
  const PreflightOutcome outcome = rig.selection.CheckAndStart();
  EXPECT_EQ(outcome.kind, PreflightOutcomeKind::ImageRefused);
  EXPECT_EQ(outcome.problem, ImageProblem::TooLarge);
  EXPECT_EQ(rig.imageFile.Reads(), 1);  // its header only
}

TEST(OneReadTest, AnImageHeldForItsPathIsServedWithoutReadingTheFile) {
  UpdateRig rig;
  rig.StoreImage({.imageSize = 4096});
  const ImageBytes checked = rig.Image();
  rig.imageFile.GoneAfter(0);
  rig.parts.source.Hold(kImagePath, checked);
  rig.RunWorkerWhenStarted();
  rig.selection.OnUsbUpdate();
  EXPECT_EQ(rig.messages.Texts().back(), kUpdateSuccessText);
  EXPECT_EQ(rig.imageFile.Reads(), 0);
  EXPECT_TRUE(FlashHolds(rig.controller, rig.payload));
}

}  // namespace
}  // namespace ombrix::testing
