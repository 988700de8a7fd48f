// One update on the worker thread: program, verify, restart, await the controller, check its version.
#include "update/update_worker.h"

#include "device/device_ids.h"

namespace ombrix {
namespace {

UpdateOutcome EndedAt(UpdateOutcome outcome, UpdateOutcomeKind kind, UpdatePhase phase, std::uint32_t address) {
  outcome.kind = kind;
  outcome.phase = phase;
  outcome.address = address;
  return outcome;
}

// The notices of one update passed on as they come, and counted for its report.
class CountedNotices final : public DeviceNotices {
 public:
  explicit CountedNotices(DeviceNotices& inner) : m_inner(inner) {}
  void OnNoAnswer(const ExchangeNotice& notice) override {
    ++tally.noAnswer;
    m_inner.OnNoAnswer(notice);
  }
  void OnAnswered(const ExchangeNotice& notice) override { m_inner.OnAnswered(notice); }
  void OnCommandFailed(const CommandFailure& failure) override {
    ++tally.commandsFailed;
    m_inner.OnCommandFailed(failure);
  }
  NoticeTally tally;

 private:
  DeviceNotices& m_inner;
};

// The core's own commands of one update: FlashCommands over its link and its image.
class LinkCommands final : public UpdateCommands {
 public:
  LinkCommands(DeviceLink& link, ImageRegions& image) : m_link(link), m_commands(link, image) {}
  // Built for the one update: its image and its link's notices are those served.
  void ServeUpdate(ImageRegions* /*image*/, DeviceNotices* /*notices*/) override {}
  ExchangeResult SendCommand(const HidDevice& device, std::uint32_t command, std::uint16_t length,
                             std::uint32_t param1, std::uint32_t param2, const std::uint8_t* data,
                             std::uint8_t* answer, ExchangeNotices* tries) override {
    return m_link.SendCommand(device, command, length, param1, param2, data, answer, tries);
  }
  DeviceSearch FindDevice(std::uint16_t vendorId, std::uint16_t productId, const DeviceChoice& choice) override {
    return m_link.FindDevice(vendorId, productId, choice);
  }
  ProductIdReply GetDevicePid(const HidDevice& device) override { return m_link.GetDevicePid(device); }
  VersionReply GetDeviceVersion(const HidDevice& device) override { return m_link.GetDeviceVersion(device); }
  ExchangeResult BeginUpdate(const HidDevice& device) override { return m_commands.BeginUpdate(device); }
  ExchangeResult EraseFlash(const HidDevice& device, std::uint32_t address) override {
    return m_commands.EraseFlash(device, address);
  }
  BlockResult WriteFirmware(const HidDevice& device, std::uint32_t address, std::uint16_t length) override {
    return m_commands.WriteFirmware(device, address, length);
  }
  BlockResult CompareBlockCrc(const HidDevice& device, std::uint32_t address, std::uint32_t length) override {
    return m_commands.CompareBlockCrc(device, address, length);
  }
  ExchangeResult EndUpdate(const HidDevice& device, FirmwareHeader header) override {
    return m_commands.EndUpdate(device, header);
  }
  ExchangeResult RestartDevice(const HidDevice& device) override { return m_commands.RestartDevice(device); }

 private:
  DeviceLink& m_link;
  FlashCommands m_commands;
};

// A front end's commands serve the update's image and notices for as long as it runs.
class ServedUpdate {
 public:
  ServedUpdate(UpdateCommands& commands, ImageRegions& image, DeviceNotices& notices) : m_commands(commands) {
    m_commands.ServeUpdate(&image, &notices);
  }
  ~ServedUpdate() { m_commands.ServeUpdate(nullptr, nullptr); }
  ServedUpdate(const ServedUpdate&) = delete;
  ServedUpdate& operator=(const ServedUpdate&) = delete;

 private:
  UpdateCommands& m_commands;
};

// One update: the job, the image and commands it reads its regions through, and what it has
// counted so far. Lives for one Run only, so nothing of one update reaches the next.
class OneUpdate {
 public:
  // `commands` sends everything the update sends (null: the update's own, over its link).
  OneUpdate(DeviceLink& link, UpdateCommands* commands, ProgressSink& progress, Clock& clock, UpdateJob job)
      : m_notices(link.Notices()),
        m_link(link.Backend(), m_notices),
        m_progress(progress),
        m_clock(clock),
        m_job(std::move(job)),
        m_header(m_job.Header()),
        m_image(m_job.image),
        m_own(m_link, m_image),
        m_commands(commands != nullptr ? *commands : m_own) {}

  // The update and its report; every device is closed when it returns.
  UpdateOutcome Run() {
    const std::chrono::milliseconds start = m_clock.Now();
    UpdateOutcome outcome = [this] {
      const ServedUpdate served(m_commands, m_image, m_notices);
      return Update();
    }();
    m_job.device.Close();
    outcome.location = m_job.location;
    outcome.bytesRewritten = m_bytesWritten;
    outcome.notices = m_notices.tally;
    if (outcome.kind != UpdateOutcomeKind::NoController)
      outcome.seconds = std::chrono::duration<double>(m_clock.Now() - start).count();
    return outcome;
  }
  // Tells the progress port that a step begins.
  void Step(UpdatePhase phase, const Block& block = {}, int attempt = 0, int probe = 0);

 private:
  UpdateOutcome Update();
  // Each pass returns nullopt when it went through, or the outcome the update ends with.
  std::optional<UpdateOutcome> ProgrammingPass(const HidDevice& device);
  std::optional<UpdateOutcome> VerificationPass(const HidDevice& device);
  // Probes for the restarted controller (at the job's location only, unless it is empty); the
  // device of the one that answered with the job's productId, or an empty HidDevice
  // after the last probe.
  HidDevice AwaitReconnection();
  // How many interfaces the reconnection's search could take: opened only to read their ids.
  int BootControllersPresent();
  std::uint32_t ImageSize() const { return m_header.imageSize; }

  CountedNotices m_notices;
  DeviceLink m_link;  // the procedure's backend, its notices counted
  ProgressSink& m_progress;
  Clock& m_clock;
  UpdateJob m_job;
  const FirmwareHeader m_header;  // the job's image's
  FirmwareImage m_image;          // serves m_job.image
  LinkCommands m_own;
  // What the update sends: the front end's commands, or m_own. Their notices are counted: the
  // front end's are served m_notices, and the reconnection's product id query goes through
  // their exchange with m_notices as well.
  UpdateCommands& m_commands;
  UpdateOutcome m_outcome;
  std::uint32_t m_bytesWritten = 0;
};

void OneUpdate::Step(UpdatePhase phase, const Block& block, int attempt, int probe) {
  ProgressEvent event;
  event.phase = phase;
  event.block = block.index;
  event.address = block.address;
  event.length = block.length;
  event.attempt = attempt;
  event.bytesWritten = m_bytesWritten;
  event.imageSize = ImageSize();
  if (probe != 0) {
    event.probe = probe;
    event.probes = kReconnectProbes;
  }
  m_progress.OnProgress(event);
}

UpdateOutcome OneUpdate::Update() {
  m_outcome.versionBefore = m_job.deviceVersion;
  m_outcome.imageVersion = m_header.VersionValue();
  m_outcome.blocks = BlockCount(ImageSize());
  if (!m_job.device) {
    m_outcome.kind = UpdateOutcomeKind::NoController;
    return m_outcome;  // nothing to update, and nothing to say
  }
  const HidDevice& device = m_job.device;
  // A job always carries the image its check read; without one there is nothing to write, and
  // the boot loader is not even told an update begins.
  if (m_job.image.Empty()) return EndedAt(m_outcome, UpdateOutcomeKind::ImageUnreadable, UpdatePhase::Beginning, 0);

  // Without a location, a second controller in boot mode beside this one now could be the one
  // found after the restart even when this one never comes back: counted before anything is
  // written, decided after the reconnection.
  const bool severalAtStart = m_job.location.empty() && BootControllersPresent() > 1;

  Step(UpdatePhase::Beginning);
  if (!m_commands.BeginUpdate(device).Answered())
    return EndedAt(m_outcome, UpdateOutcomeKind::InitializationRefused, UpdatePhase::Beginning, 0);

  if (std::optional<UpdateOutcome> failed = ProgrammingPass(device)) return *failed;
  // Ending the update tells the boot loader the image is complete: it must never hear that
  // about a flash that does not match the image.
  if (std::optional<UpdateOutcome> failed = VerificationPass(device)) return *failed;

  Step(UpdatePhase::Ending);
  // A boot loader that never heard the image is complete is not restarted, and is not looked
  // for afterwards: whatever version it tells, the update has failed.
  if (!m_commands.EndUpdate(device, m_header).Answered())
    return EndedAt(m_outcome, UpdateOutcomeKind::EndRefused, UpdatePhase::Ending, 0);
  Step(UpdatePhase::Restarting);
  m_commands.RestartDevice(device);
  // No further command goes to this device; after the restart it leads nowhere anyway.
  m_job.device.Close();

  HidDevice returned = AwaitReconnection();
  if (!returned)
    return EndedAt(m_outcome, UpdateOutcomeKind::NotBack, UpdatePhase::WaitingForController, 0);
  // Without a location the one found is only known to be the one updated while it is the only
  // controller in boot mode there is, and has been: with another beside it, before or now, its
  // version could be the other's.
  if (m_job.location.empty() && (severalAtStart || BootControllersPresent() > 1))
    return EndedAt(m_outcome, UpdateOutcomeKind::SeveralControllers, UpdatePhase::WaitingForController, 0);
  Step(UpdatePhase::CheckingVersion);
  // A version that did not come is compared as 0, as it has always been.
  m_outcome.versionAfter = m_commands.GetDeviceVersion(returned).version;
  returned.Close();
  m_outcome.kind = m_outcome.versionAfter == m_outcome.imageVersion ? UpdateOutcomeKind::Success
                                                                    : UpdateOutcomeKind::VersionMismatch;
  return m_outcome;
}

std::optional<UpdateOutcome> OneUpdate::ProgrammingPass(const HidDevice& device) {
  const float scale = static_cast<float>(ImageSize());
  std::optional<UpdateOutcome> ended;
  WalkBlocks(ImageSize(), [&](const Block& block) {
    for (int attempt = 1;; ++attempt) {
      Step(UpdatePhase::Comparing, block, attempt);
      const BlockResult compared = m_commands.CompareBlockCrc(device, block.address, block.length);
      // Without the image's bytes nothing may be erased: stop while the flash still holds what
      // it held.
      if (compared.kind == BlockEnd::ImageUnreadable) {
        ended = EndedAt(m_outcome, UpdateOutcomeKind::ImageUnreadable, UpdatePhase::Comparing, block.address);
        return false;
      }

      // An attempt that fails has failed its erase or its write: a comparison that brought no
      // answer counts as a difference, and the block is rewritten.
      bool blockDone = compared.Done();
      bool rewritten = false;
      UpdatePhase failedStep = UpdatePhase::Erasing;
      if (!blockDone) {
        Step(UpdatePhase::Erasing, block, attempt);
        if (m_commands.EraseFlash(device, block.address).Answered()) {
          failedStep = UpdatePhase::Writing;
          Step(UpdatePhase::Writing, block, attempt);
          const BlockResult written = m_commands.WriteFirmware(device, block.address, block.length);
          if (written.kind == BlockEnd::ImageUnreadable) {
            ended = EndedAt(m_outcome, UpdateOutcomeKind::ImageUnreadable, UpdatePhase::Writing, block.address);
            return false;
          }
          rewritten = blockDone = written.Done();
        }
      }
      if (rewritten) {
        ++m_outcome.blocksRewritten;
        m_bytesWritten += block.length;
      }

      // After every attempt, so a block tried again shows the same position again.
      const std::uint32_t reached = blockDone ? block.address + block.length : block.address;
      m_progress.SetProgress(ProgressPosition(reached, scale),
                             ProgressDetail{reached, ImageSize(), rewritten, m_bytesWritten});
      if (blockDone) return true;
      // Each failed attempt has been told already; a controller that keeps failing the same
      // block must not keep the user closing boxes without end.
      if (attempt == kBlockAttempts) {
        ended = EndedAt(m_outcome, UpdateOutcomeKind::BlockFailed, failedStep, block.address);
        return false;
      }
    }
  });
  return ended;
}

std::optional<UpdateOutcome> OneUpdate::VerificationPass(const HidDevice& device) {
  const std::optional<BlockDifference> difference = CompareBlocks(
      [&](const Block& block) { return m_commands.CompareBlockCrc(device, block.address, block.length); }, ImageSize(),
      [](const Block&) { return false; }, [&](const Block& block) { Step(UpdatePhase::Verifying, block); });
  if (!difference) return std::nullopt;
  return EndedAt(m_outcome,
                 difference->result.kind == BlockEnd::ImageUnreadable ? UpdateOutcomeKind::ImageUnreadable
                                                                      : UpdateOutcomeKind::VerifyMismatch,
                 UpdatePhase::Verifying, difference->block.address);
}

HidDevice OneUpdate::AwaitReconnection() {
  // The restart gives the controller a new node and path; where it is plugged in stays.
  const DeviceChoice sameController{.location = m_job.location, .path = {}};
  for (int probe = 1; probe <= kReconnectProbes; ++probe) {
    Step(UpdatePhase::WaitingForController, {}, 0, probe);
    m_clock.Sleep(kReconnectDelay);
    std::optional<FoundDevice> candidate = m_commands.FindDevice(kBootVendorId, g_bootProductIds[0], sameController).found;
    if (!candidate) continue;
    // Compared widened to 32 bits, so an image id with upper bits set never matches. A query
    // that failed (its notice given) compares as 0, as it always has.
    const ProductIdReply reported = ombrix::GetDevicePid(m_commands, candidate->device, m_notices);
    if (std::uint32_t{reported.productId} == std::uint32_t{m_header.productId}) return std::move(candidate->device);
  }
  return {};
}

int OneUpdate::BootControllersPresent() {
  int present = 0;
  const std::uint16_t productIds[] = {g_bootProductIds[0]};
  m_link.WalkInterfaces({.vendorId = kBootVendorId, .productIds = productIds}, [&present](const FoundDevice&) {
    ++present;
    return false;  // counted, and closed again
  });
  return present;
}

}  // namespace

UpdateOutcome UpdateProcedure::Run(UpdateJob job) {
  OneUpdate update(m_link, m_commands, m_progress, m_clock, std::move(job));
  const UpdateOutcome outcome = update.Run();
  // The controller is given back before the front end shows the end.
  if (outcome.kind != UpdateOutcomeKind::NoController) update.Step(UpdatePhase::Done);
  return outcome;
}

UpdateOutcome UpdateWorker(UpdateProcedure& procedure, MessageSink& messages, UpdateJob job) {
  UpdateOutcome outcome = procedure.Run(std::move(job));
  // Nothing to update, and nothing to say.
  if (outcome.kind != UpdateOutcomeKind::NoController)
    messages.ShowMessageBox(UpdateOutcomeText(outcome), nullptr, MessageButtons::Ok);
  return outcome;
}

}  // namespace ombrix
