// The job builder and the pre-flight check around it, without a front end: values in, values
// out, nothing shown but the link's own notices, no handle left open that is not in the job.
#include <gtest/gtest.h>

#include "device/reports.h"
#include "update/preflight_check.h"
#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

struct BuildCase {
  std::string name;
  std::function<void(UpdateRig&)> arrange{};
  std::uint32_t imageProductId = kControllerProductId;
  bool withController = true;
  bool withImage = true;
  PreflightOutcomeKind kind = PreflightOutcomeKind::Passed;
  std::uint16_t controllerProductId = 0;
  std::uint32_t deviceVersion = 0;
  std::vector<std::string> shown{};  // by the link's notices alone
  friend void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }
};

class JobBuilderTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(JobBuilderTest, GivesTheCheckedJobOrWhyNotAndKeepsNothingElseOpen) {
  const BuildCase& c = GetParam();
  UpdateRig rig;
  rig.StoreImage({.productId = c.imageProductId});
  if (c.arrange) c.arrange(rig);
  const ImageBytes image = c.withImage ? rig.Image() : ImageBytes{};
  HidDevice controller = c.withController ? std::move(rig.Job().device) : HidDevice{};
  const std::size_t sentBefore = rig.controller.Sent().size();

  JobBuild built = BuildUpdateJob(rig.parts.link, std::move(controller), "sim-1", image);

  const PreflightOutcome& outcome = built.outcome;
  EXPECT_EQ(outcome.kind, c.kind);
  EXPECT_EQ(outcome.controllerProductId, c.controllerProductId);
  EXPECT_EQ(outcome.deviceVersion, c.deviceVersion);
  EXPECT_EQ(outcome.location, "sim-1");
  EXPECT_EQ(outcome.header.VersionValue(), image.Header().VersionValue());
  EXPECT_TRUE(outcome.image.empty());  // the path is the caller's
  EXPECT_EQ(rig.messages.Texts(), c.shown);
  EXPECT_TRUE(rig.controls.buttonStates.empty());
  EXPECT_EQ(rig.parts.state.m_header.VersionValue(), 0u);
  EXPECT_EQ(rig.parts.state.m_deviceVersion, 0u);
  if (!c.withController || !c.withImage) {
    EXPECT_EQ(rig.controller.Sent().size(), sentBefore);  // nothing asked
  }

  ASSERT_EQ(built.Built(), c.kind == PreflightOutcomeKind::Passed);
  if (built.Built()) {
    const UpdateJob& job = *built.job;
    EXPECT_TRUE(job.device.IsOpen());
    EXPECT_EQ(rig.backend.OpenHandleCount(), 1);
    // The very bytes that were checked, not a second read.
    EXPECT_EQ(job.image.File().data(), image.File().data());
    EXPECT_EQ(job.deviceVersion, outcome.deviceVersion);
    EXPECT_EQ(job.location, "sim-1");
  } else {
    EXPECT_EQ(rig.backend.OpenHandleCount(), 0);
    EXPECT_TRUE(rig.controller.Sent(sim::kVersionRequestCommand).empty());
  }
  built.job.reset();
  EXPECT_EQ(rig.backend.OpenHandleCount(), 0);
}

void SilentProductId(UpdateRig& rig) {
  rig.controller.AddFault({.kind = sim::FaultKind::NoAnswer, .command = command_code::kGetDevicePid, .times = -1});
}
void SilentVersion(UpdateRig& rig) {
  rig.controller.AddFault({.kind = sim::FaultKind::NoAnswer, .command = sim::kVersionRequestCommand, .times = -1});
}

INSTANTIATE_TEST_SUITE_P(
    Builds, JobBuilderTest,
    ::testing::Values(
        BuildCase{.name = "SameProduct", .controllerProductId = kControllerProductId,
                  .deviceVersion = VersionValue(230, 0)},
        // The version is only reported: an update can go on without it.
        BuildCase{.name = "SilentVersion", .arrange = SilentVersion, .controllerProductId = kControllerProductId},
        BuildCase{.name = "OtherProduct", .imageProductId = 0x1C3BE, .kind = PreflightOutcomeKind::OtherProduct,
                  .controllerProductId = kControllerProductId},
        // The query's own notice, then 0 compared like any id.
        BuildCase{.name = "SilentProductId", .arrange = SilentProductId, .kind = PreflightOutcomeKind::OtherProduct,
                  .shown = {"crc error"}},
        BuildCase{.name = "NoController", .withController = false, .kind = PreflightOutcomeKind::NoController},
        BuildCase{.name = "NoImage", .withImage = false, .kind = PreflightOutcomeKind::FileUnreadable}),
    [](const auto& testCase) { return testCase.param.name; });

struct ExamineCase {
  std::string name;
  std::function<void(UpdateRig&)> arrange{};
  std::uint32_t imageProductId = kControllerProductId;
  DeviceChoice choice{};
  PreflightOutcomeKind kind = PreflightOutcomeKind::Passed;
  bool imageRead = true;
  friend void PrintTo(const ExamineCase& c, std::ostream* os) { *os << c.name; }
};

class PreflightExamineTest : public ::testing::TestWithParam<ExamineCase> {};

// The front ends show and record what the check found; the check itself does neither.
TEST_P(PreflightExamineTest, ShowsNothingAndWritesNoState) {
  const ExamineCase& c = GetParam();
  UpdateRig rig;
  rig.StoreImage({.productId = c.imageProductId});
  if (c.arrange) c.arrange(rig);

  PreflightResult checked = rig.parts.preflight.Examine(kImagePath, c.choice);

  EXPECT_EQ(checked.outcome.kind, c.kind);
  EXPECT_EQ(checked.outcome.image, kImagePath);
  EXPECT_EQ(checked.Passed(), c.kind == PreflightOutcomeKind::Passed);
  EXPECT_EQ(!checked.image.Empty(), c.imageRead);
  EXPECT_TRUE(rig.messages.Shown().empty());
  EXPECT_TRUE(rig.parts.state.m_firmwarePath.empty());
  EXPECT_EQ(rig.parts.state.m_header.VersionValue(), 0u);
  EXPECT_TRUE(rig.parts.state.m_image.Empty());
  EXPECT_EQ(rig.parts.state.m_deviceVersion, 0u);
  EXPECT_EQ(rig.backend.OpenHandleCount(), checked.Passed() ? 1 : 0);
  if (checked.Passed()) {
    EXPECT_EQ(checked.job->location, rig.controller.Config().location);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PreflightExamineTest,
    ::testing::Values(
        ExamineCase{.name = "Passed"},
        ExamineCase{.name = "FileNotOpened", .arrange = [](UpdateRig& r) { r.imageFile.GoneAfter(0); },
                    .kind = PreflightOutcomeKind::FileNotOpened, .imageRead = false},
        ExamineCase{.name = "ImageRefused",
                    .arrange = [](UpdateRig& r) { r.imageFile.TruncatedAfter(0, 28 + 4095); },
                    .kind = PreflightOutcomeKind::ImageRefused, .imageRead = false},
        ExamineCase{.name = "NoController", .arrange = [](UpdateRig& r) { r.controller.Unplug(); },
                    .kind = PreflightOutcomeKind::NoController},
        // The search looks only where it is told to.
        ExamineCase{.name = "ElsewhereOnly", .choice = {.location = "sim-9"},
                    .kind = PreflightOutcomeKind::NoController},
        ExamineCase{.name = "OtherProduct", .imageProductId = 0xC3A7, .kind = PreflightOutcomeKind::OtherProduct}),
    [](const auto& testCase) { return testCase.param.name; });

// A front end's own names for the boot loader (the dialog's): what it was asked, passed on to
// the core's link.
class RecordingBootLoader final : public BootLoaderPort {
 public:
  explicit RecordingBootLoader(DeviceLink& link) : m_link(link) {}
  DeviceSearch FindDevice(std::uint16_t vendorId, std::uint16_t productId, const DeviceChoice& choice) override {
    asked.emplace_back("FindDevice");
    return m_link.FindDevice(vendorId, productId, choice);
  }
  ProductIdReply GetDevicePid(const HidDevice& device) override {
    asked.emplace_back("GetDevicePid");
    return m_link.GetDevicePid(device);
  }
  VersionReply GetDeviceVersion(const HidDevice& device) override {
    asked.emplace_back("GetDeviceVersion");
    return m_link.GetDeviceVersion(device);
  }
  std::vector<std::string> asked;

 private:
  DeviceLink& m_link;
};

// Components given a front end's port ask the boot loader through it in the detection, the
// check (whose job holds the controller that port found) and the update's reconnection.
TEST(BootLoaderPortTest, DetectionCheckAndReconnectionAskThroughTheFrontEndsPort) {
  UpdateRig rig;
  rig.StoreImage({});
  RecordingBootLoader names(rig.parts.link);
  UpdateComponents parts(rig.parts.ports, names);

  EXPECT_TRUE(parts.detection.Detect());
  EXPECT_EQ(names.asked, (std::vector<std::string>{"FindDevice", "GetDevicePid"}));

  names.asked.clear();
  PreflightResult checked = parts.preflight.Examine(kImagePath, {});
  ASSERT_TRUE(checked.Passed());
  EXPECT_EQ(names.asked, (std::vector<std::string>{"FindDevice", "GetDevicePid", "GetDeviceVersion"}));
  EXPECT_TRUE(checked.job->device.IsOpen());
  EXPECT_EQ(rig.backend.OpenHandleCount(), 1);

  // The update itself asks the port for the restarted controller and its version only.
  names.asked.clear();
  const UpdateOutcome outcome = parts.procedure.Run(std::move(*checked.job));
  EXPECT_EQ(outcome.kind, UpdateOutcomeKind::Success);
  ASSERT_GE(names.asked.size(), 2u);
  EXPECT_EQ(names.asked.back(), "GetDeviceVersion");
  names.asked.pop_back();
  for (const std::string& name : names.asked) EXPECT_EQ(name, "FindDevice");
  EXPECT_EQ(rig.backend.OpenHandleCount(), 0);
}

}  // namespace
}  // namespace ombrix::testing
