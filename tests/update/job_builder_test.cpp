// The job builder and the pre-flight check around it, without a front end: values in, values
// out, nothing shown but the link's own notices, no handle left open that is not in the job.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/reports.h"
#include "device/update_commands.h"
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

// A front end's own names for everything the boot loader is asked (the dialog's shape): what it
// was asked, each command built on its own SendCommand and region reads over what the update
// served it, as the dialog builds them.
class RecordingCommands final : public UpdateCommands, private ImageRegions {
 public:
  RecordingCommands(DeviceLink& link, DeviceNotices& ownNotices) : m_link(link), m_ownNotices(ownNotices) {}
  void ServeUpdate(ImageRegions* image, DeviceNotices* notices) override {
    asked.emplace_back(image != nullptr ? "ServeUpdate" : "ServeUpdate(none)");
    m_image = image;
    m_notices = notices;
  }
  ExchangeResult SendCommand(const HidDevice& device, std::uint32_t command, std::uint16_t length,
                             std::uint32_t param1, std::uint32_t param2, const std::uint8_t* data,
                             std::uint8_t* answer, ExchangeNotices* tries) override {
    sentCommands.push_back(command);
    return m_link.SendCommand(device, command, length, param1, param2, data, answer, tries);
  }
  DeviceSearch FindDevice(std::uint16_t vendorId, std::uint16_t productId, const DeviceChoice& choice) override {
    asked.emplace_back("FindDevice");
    return m_link.FindDevice(vendorId, productId, choice);
  }
  ProductIdReply GetDevicePid(const HidDevice& device) override {
    asked.emplace_back("GetDevicePid");
    return ombrix::GetDevicePid(*this, device, m_ownNotices);
  }
  VersionReply GetDeviceVersion(const HidDevice& device) override {
    asked.emplace_back("GetDeviceVersion");
    return m_link.GetDeviceVersion(device);
  }
  ExchangeResult BeginUpdate(const HidDevice& device) override { return Asked("BeginUpdate").BeginUpdate(device); }
  ExchangeResult EraseFlash(const HidDevice& device, std::uint32_t address) override {
    return Asked("EraseFlash").EraseFlash(device, address);
  }
  BlockResult WriteFirmware(const HidDevice& device, std::uint32_t address, std::uint16_t length) override {
    return Asked("WriteFirmware").WriteFirmware(device, address, length);
  }
  BlockResult CompareBlockCrc(const HidDevice& device, std::uint32_t address, std::uint32_t length) override {
    return Asked("CompareBlockCrc").CompareBlockCrc(device, address, length);
  }
  ExchangeResult EndUpdate(const HidDevice& device, FirmwareHeader header) override {
    return Asked("EndUpdate").EndUpdate(device, header);
  }
  ExchangeResult RestartDevice(const HidDevice& device) override { return Asked("RestartDevice").RestartDevice(device); }

  std::vector<std::string> asked;
  std::vector<std::uint32_t> sentCommands;

 private:
  bool ReadFirmwareRegion(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) override {
    return m_image != nullptr && m_image->ReadFirmwareRegion(address, length, buffer);
  }
  std::optional<std::uint16_t> FirmwareRegionCrc(std::uint32_t address, std::uint32_t length) override {
    return m_image != nullptr ? m_image->FirmwareRegionCrc(address, length) : std::nullopt;
  }
  FlashCommands Asked(const char* name) {
    asked.emplace_back(name);
    return FlashCommands(*this, *this, m_notices != nullptr ? *m_notices : m_ownNotices);
  }

  DeviceLink& m_link;
  DeviceNotices& m_ownNotices;
  ImageRegions* m_image = nullptr;
  DeviceNotices* m_notices = nullptr;
};

// Components given a front end's commands ask the boot loader through them in the detection,
// the check (whose job holds the controller they found) and every step of the update, whose
// image they are served for as long as it runs.
TEST(UpdateCommandsTest, DetectionCheckAndTheWholeUpdateGoThroughTheFrontEndsCommands) {
  UpdateRig rig;
  rig.StoreImage({.imageSize = 2 * kBlockSize});
  RecordingCommands names(rig.parts.link, rig.parts.link.Notices());
  UpdateComponents parts(rig.parts.ports, names);

  EXPECT_TRUE(parts.detection.Detect());
  EXPECT_EQ(names.asked, (std::vector<std::string>{"FindDevice", "GetDevicePid"}));

  names.asked.clear();
  PreflightResult checked = parts.preflight.Examine(kImagePath, {});
  ASSERT_TRUE(checked.Passed());
  EXPECT_EQ(names.asked, (std::vector<std::string>{"FindDevice", "GetDevicePid", "GetDeviceVersion"}));
  EXPECT_TRUE(checked.job->device.IsOpen());
  EXPECT_EQ(rig.backend.OpenHandleCount(), 1);

  names.asked.clear();
  names.sentCommands.clear();
  const std::size_t sentBefore = rig.controller.Sent().size();
  const UpdateOutcome outcome = parts.procedure.Run(std::move(*checked.job));
  EXPECT_EQ(outcome.kind, UpdateOutcomeKind::Success);
  EXPECT_EQ(outcome.blocksRewritten, 2u);
  // The simulator's flash starts blank: both blocks differ, are rewritten and verified; the
  // controller comes back at the first probe that finds it.
  std::vector<std::string> expected{"ServeUpdate", "BeginUpdate"};
  for (int block = 0; block < 2; ++block) expected.insert(expected.end(), {"CompareBlockCrc", "EraseFlash", "WriteFirmware"});
  expected.insert(expected.end(), {"CompareBlockCrc", "CompareBlockCrc", "EndUpdate", "RestartDevice"});
  const auto probes = std::count(names.asked.begin(), names.asked.end(), "FindDevice");
  EXPECT_GE(probes, 1);
  expected.insert(expected.end(), static_cast<std::size_t>(probes), "FindDevice");
  expected.insert(expected.end(), {"GetDeviceVersion", "ServeUpdate(none)"});
  EXPECT_EQ(names.asked, expected);
  // Every command of the update but the version request (its own framing) went through the
  // front end's exchange, the reconnection's product id query included.
  const std::vector<Report> sent = rig.controller.Sent();
  // A CommandReport's command code is never 0 in its low byte; the version request's is.
  const auto commandsSent = static_cast<std::size_t>(
      std::count_if(sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), sent.end(),
                    [](const Report& report) { return report[command_report::command] != 0; }));
  EXPECT_EQ(names.sentCommands.size(), commandsSent);
  EXPECT_EQ(names.sentCommands.back(), command_code::kGetDevicePid);
  EXPECT_EQ(rig.backend.OpenHandleCount(), 0);
}

// A failure of the front end's commands is shown through the notices the update served them,
// and counted in its report.
TEST(UpdateCommandsTest, FailuresOfTheFrontEndsCommandsAreCountedInTheReport) {
  UpdateRig rig;
  rig.StoreImage({.imageSize = kBlockSize});
  // Three tries without an answer: the erase fails once, and the block's next attempt passes.
  rig.controller.AddFault({.kind = sim::FaultKind::NoAnswer, .command = command_code::kEraseFlash, .times = 3});
  RecordingCommands names(rig.parts.link, rig.parts.link.Notices());
  UpdateComponents parts(rig.parts.ports, names);
  PreflightResult checked = parts.preflight.Examine(kImagePath, {});
  ASSERT_TRUE(checked.Passed());

  const UpdateOutcome outcome = parts.procedure.Run(std::move(*checked.job));
  EXPECT_EQ(outcome.kind, UpdateOutcomeKind::Success);
  EXPECT_EQ(outcome.notices.noAnswer, 3);
  EXPECT_EQ(outcome.notices.commandsFailed, 1);
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{"eraseFlash error"});
}

}  // namespace
}  // namespace ombrix::testing
