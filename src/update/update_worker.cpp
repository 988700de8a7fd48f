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

}  // namespace

void UpdateProcedure::Step(UpdatePhase phase, std::uint32_t imageSize, const Block& block, int attempt) {
  ProgressEvent event;
  event.phase = phase;
  event.block = block.index;
  event.address = block.address;
  event.length = block.length;
  event.attempt = attempt;
  event.bytesWritten = m_bytesWritten;
  event.imageSize = imageSize;
  m_progress.OnProgress(event);
}

UpdateOutcome UpdateProcedure::Run(UpdateJob job) {
  UpdateOutcome outcome;
  outcome.versionBefore = job.deviceVersion;
  outcome.imageVersion = job.header.VersionValue();
  outcome.blocks = BlockCount(job.header.imageSize);
  m_bytesWritten = 0;

  // The job's handle is ours from here on; every way out below closes it.
  UniqueDevice jobDevice(m_link.m_hid, job.device);
  if (jobDevice.Get() == kNoDevice) {
    outcome.kind = UpdateOutcomeKind::NoController;
    return outcome;  // nothing to update, and nothing to say
  }
  const DeviceHandle device = jobDevice.Get();
  const std::uint32_t imageSize = job.header.imageSize;

  // Each end gives the controller back before its box holds this thread.
  auto endWith = [&jobDevice, imageSize, this](const UpdateOutcome& ended) {
    jobDevice.Reset();
    Step(UpdatePhase::Done, imageSize);
    m_link.ShowMessage(UpdateOutcomeText(ended).c_str());
    return ended;
  };

  Step(UpdatePhase::Beginning, imageSize);
  if (!m_commands.BeginUpdate(device))
    return endWith(EndedAt(outcome, UpdateOutcomeKind::InitializationRefused, UpdatePhase::Beginning, 0));

  if (std::optional<UpdateOutcome> failed = ProgrammingPass(device, imageSize, outcome)) return endWith(*failed);
  // Ending the update tells the boot loader the image is complete: it must never hear that
  // about a flash that does not match the image.
  if (std::optional<UpdateOutcome> failed = VerificationPass(device, imageSize, outcome)) return endWith(*failed);

  Step(UpdatePhase::Ending, imageSize);
  if (m_commands.EndUpdate(device, job.header)) {
    Step(UpdatePhase::Restarting, imageSize);
    m_commands.RestartDevice(device);
  }
  // No further command goes to this handle; after the restart it leads nowhere anyway.
  jobDevice.Reset();

  UniqueDevice returned = AwaitReconnection(imageSize, job.location);
  if (returned.Get() == kNoDevice)
    return endWith(EndedAt(outcome, UpdateOutcomeKind::NotBack, UpdatePhase::WaitingForController, 0));
  Step(UpdatePhase::CheckingVersion, imageSize);
  outcome.versionAfter = m_link.GetDeviceVersion(returned.Get());
  returned.Reset();
  outcome.kind = outcome.versionAfter == outcome.imageVersion ? UpdateOutcomeKind::Success
                                                              : UpdateOutcomeKind::VersionMismatch;
  return endWith(outcome);
}

std::optional<UpdateOutcome> UpdateProcedure::ProgrammingPass(DeviceHandle device, std::uint32_t imageSize,
                                                              UpdateOutcome& outcome) {
  const float scale = static_cast<float>(imageSize);
  std::optional<UpdateOutcome> ended;
  WalkBlocks(imageSize, [&](const Block& block) {
    for (int attempt = 1;; ++attempt) {
      Step(UpdatePhase::Comparing, imageSize, block, attempt);
      BlockFailure compareFailure = BlockFailure::None;
      bool blockDone = m_commands.CompareBlockCrc(device, block.address, block.length, &compareFailure) != 0;
      // Without the image's bytes nothing may be erased: stop while the flash still holds what
      // it held.
      if (compareFailure == BlockFailure::ImageRead) {
        ended = EndedAt(outcome, UpdateOutcomeKind::ImageUnreadable, UpdatePhase::Comparing, block.address);
        return false;
      }

      // An attempt that fails has failed its erase or its write: a comparison that brought no
      // answer counts as a difference, and the block is rewritten.
      bool rewritten = false;
      UpdatePhase failedStep = UpdatePhase::Erasing;
      if (!blockDone) {
        Step(UpdatePhase::Erasing, imageSize, block, attempt);
        if (m_commands.EraseFlash(device, block.address)) {
          failedStep = UpdatePhase::Writing;
          Step(UpdatePhase::Writing, imageSize, block, attempt);
          BlockFailure writeFailure = BlockFailure::None;
          rewritten = blockDone = m_commands.WriteFirmware(device, block.address, block.length, &writeFailure) != 0;
          if (writeFailure == BlockFailure::ImageRead) {
            ended = EndedAt(outcome, UpdateOutcomeKind::ImageUnreadable, UpdatePhase::Writing, block.address);
            return false;
          }
        }
      }
      if (rewritten) {
        ++outcome.blocksRewritten;
        m_bytesWritten += block.length;
      }

      // After every attempt, so a block tried again shows the same position again.
      const std::uint32_t reached = blockDone ? block.address + block.length : block.address;
      m_progress.SetProgress(ProgressPosition(reached, scale),
                             ProgressDetail{reached, imageSize, rewritten, m_bytesWritten});
      if (blockDone) return true;
      // Each failed attempt has shown its own box already; a controller that keeps failing the
      // same block must not keep the user closing boxes without end.
      if (attempt == kBlockAttempts) {
        ended = EndedAt(outcome, UpdateOutcomeKind::BlockFailed, failedStep, block.address);
        return false;
      }
    }
  });
  return ended;
}

std::optional<UpdateOutcome> UpdateProcedure::VerificationPass(DeviceHandle device, std::uint32_t imageSize,
                                                               const UpdateOutcome& outcome) {
  const std::optional<BlockDifference> difference = CompareBlocks(
      m_commands, device, imageSize, [](const Block&) { return false; },
      [&](const Block& block) { Step(UpdatePhase::Verifying, imageSize, block); });
  if (!difference) return std::nullopt;
  return EndedAt(outcome,
                 difference->failure == BlockFailure::ImageRead ? UpdateOutcomeKind::ImageUnreadable
                                                                : UpdateOutcomeKind::VerifyMismatch,
                 UpdatePhase::Verifying, difference->block.address);
}

UniqueDevice UpdateProcedure::AwaitReconnection(std::uint32_t imageSize, const std::string& location) {
  // The restart gives the controller a new node and path; where it is plugged in stays.
  const DeviceChoice sameController{.location = location, .path = {}};
  for (int probe = 1; probe <= kReconnectProbes; ++probe) {
    ProgressEvent event;
    event.phase = UpdatePhase::WaitingForController;
    event.bytesWritten = m_bytesWritten;
    event.imageSize = imageSize;
    event.probe = probe;
    event.probes = kReconnectProbes;
    m_progress.OnProgress(event);
    m_clock.Sleep(kReconnectDelay);
    DeviceHandle found = kNoDevice;
    m_link.m_hid.FindDevice(&found, kBootVendorId, g_bootProductIds[0], sameController);
    if (found == kNoDevice) continue;
    UniqueDevice candidate(m_link.m_hid, found);
    // The dialog's header, not the job's copy: the product id is compared widened to 32 bits,
    // so an image id with upper bits set never matches.
    const std::uint32_t reported = m_link.GetDevicePid(candidate.Get());
    if (reported == std::uint32_t{m_state.m_header.productId}) return candidate;
  }
  return {};
}

}  // namespace ombrix
