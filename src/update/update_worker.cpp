#include "update/update_worker.h"

#include <algorithm>

#include "device/device_ids.h"

namespace ombrix {
namespace {

// Every block is 4096 bytes but the last, which holds what remains of the image.
std::uint16_t BlockLength(std::uint32_t address, std::uint32_t imageSize) {
  return static_cast<std::uint16_t>(std::min(kBlockSize, imageSize - address));
}

std::uint32_t BlockCount(std::uint32_t imageSize) {
  return static_cast<std::uint32_t>((std::uint64_t{imageSize} + kBlockSize - 1) / kBlockSize);
}

UpdateOutcome EndedAt(UpdateOutcome outcome, UpdateOutcomeKind kind, UpdatePhase phase, std::uint32_t address) {
  outcome.kind = kind;
  outcome.phase = phase;
  outcome.address = address;
  return outcome;
}

}  // namespace

UpdateProcedure::UpdateProcedure(const Ports& ports) : DeviceDetection(ports) {}

void UpdateProcedure::UpdateWorker(UpdateJob job) { RunUpdate(job); }

UpdateOutcome UpdateProcedure::RunUpdate(UpdateJob job) {
  UpdateOutcome outcome;
  outcome.versionBefore = job.deviceVersion;
  outcome.imageVersion = job.header.VersionValue();
  outcome.blocks = BlockCount(job.header.imageSize);

  // The job's handle is ours from here on; every way out below closes it.
  UniqueDevice jobDevice(m_hid, job.device);
  if (jobDevice.Get() == kNoDevice) {
    outcome.kind = UpdateOutcomeKind::NoController;
    return outcome;  // nothing to update, and nothing to say
  }
  const DeviceHandle device = jobDevice.Get();

  // Each early end gives the controller back before its box holds this thread.
  auto endWith = [&jobDevice, this](const UpdateOutcome& ended) {
    jobDevice.Reset();
    ShowMessage(UpdateOutcomeText(ended).c_str());
    return ended;
  };

  if (!BeginUpdate(device))
    return endWith(EndedAt(outcome, UpdateOutcomeKind::InitializationRefused, UpdatePhase::Beginning, 0));

  const std::uint32_t imageSize = job.header.imageSize;
  if (std::optional<UpdateOutcome> failed = ProgrammingPass(device, imageSize, outcome)) return endWith(*failed);
  // Ending the update tells the boot loader the image is complete: it must never hear that
  // about a flash that does not match the image.
  if (std::optional<UpdateOutcome> failed = VerificationPass(device, imageSize, outcome)) return endWith(*failed);

  if (EndUpdate(device, job.header)) RestartDevice(device);
  // No further command goes to this handle; after the restart it leads nowhere anyway.
  jobDevice.Reset();

  UniqueDevice returned = AwaitReconnection();
  if (returned.Get() == kNoDevice) {
    outcome.kind = UpdateOutcomeKind::NotBack;
    outcome.phase = UpdatePhase::WaitingForController;
    ShowMessage(UpdateOutcomeText(outcome).c_str());
    return outcome;
  }
  outcome.versionAfter = GetDeviceVersion(returned.Get());
  returned.Reset();
  outcome.kind = outcome.versionAfter == outcome.imageVersion ? UpdateOutcomeKind::Success
                                                              : UpdateOutcomeKind::VersionMismatch;
  ShowMessage(UpdateOutcomeText(outcome).c_str());
  return outcome;
}

std::optional<UpdateOutcome> UpdateProcedure::ProgrammingPass(DeviceHandle device, std::uint32_t imageSize,
                                                              UpdateOutcome& outcome) {
  ProgressSink& progress = *GetPorts().progress;
  const float scale = static_cast<float>(imageSize);
  std::uint32_t address = 0;
  int failedAttempts = 0;  // of the current block
  while (address < imageSize) {
    const std::uint16_t length = BlockLength(address, imageSize);
    BlockFailure compareFailure = BlockFailure::None;
    bool blockDone = CompareBlockCrc(device, address, length, &compareFailure) != 0;
    // Without the image's bytes nothing may be erased: stop while the flash still holds what
    // it held.
    if (compareFailure == BlockFailure::ImageRead)
      return EndedAt(outcome, UpdateOutcomeKind::ImageUnreadable, UpdatePhase::Comparing, address);

    // An attempt that fails has failed its erase or its write: a comparison that brought no
    // answer counts as a difference, and the block is rewritten.
    bool rewritten = false;
    UpdatePhase failedStep = UpdatePhase::Erasing;
    if (!blockDone && EraseFlash(device, address)) {
      failedStep = UpdatePhase::Writing;
      BlockFailure writeFailure = BlockFailure::None;
      rewritten = blockDone = WriteFirmware(device, address, length, &writeFailure) != 0;
      if (writeFailure == BlockFailure::ImageRead)
        return EndedAt(outcome, UpdateOutcomeKind::ImageUnreadable, UpdatePhase::Writing, address);
    }

    const std::uint32_t blockAddress = address;
    if (blockDone) {
      address += length;
      failedAttempts = 0;
      if (rewritten) ++outcome.blocksRewritten;
    } else {
      ++failedAttempts;
    }
    // After every attempt, so a block tried again shows the same position again.
    progress.SetProgress(ProgressPosition(address, scale), ProgressDetail{address, imageSize, rewritten});
    // Each failed attempt has shown its own box already; a controller that keeps failing the
    // same block must not keep the user closing boxes without end.
    if (failedAttempts == kBlockAttempts)
      return EndedAt(outcome, UpdateOutcomeKind::BlockFailed, failedStep, blockAddress);
  }
  return std::nullopt;
}

std::optional<UpdateOutcome> UpdateProcedure::VerificationPass(DeviceHandle device, std::uint32_t imageSize,
                                                               const UpdateOutcome& outcome) {
  for (std::uint32_t address = 0; address < imageSize;) {
    const std::uint16_t length = BlockLength(address, imageSize);
    BlockFailure failure = BlockFailure::None;
    if (CompareBlockCrc(device, address, length, &failure) == 0)
      return EndedAt(outcome,
                     failure == BlockFailure::ImageRead ? UpdateOutcomeKind::ImageUnreadable
                                                        : UpdateOutcomeKind::VerifyMismatch,
                     UpdatePhase::Verifying, address);
    address += length;
  }
  return std::nullopt;
}

UniqueDevice UpdateProcedure::AwaitReconnection() {
  Clock& clock = *GetPorts().clock;
  for (int probe = 1; probe <= kReconnectProbes; ++probe) {
    clock.Sleep(kReconnectDelay);
    DeviceHandle found = kNoDevice;
    m_hid.FindDevice(&found, kBootVendorId, g_bootProductIds[0]);
    if (found == kNoDevice) continue;
    UniqueDevice candidate(m_hid, found);
    // The dialog's header, not the job's copy: the product id is compared widened to 32 bits,
    // so an image id with upper bits set never matches.
    const std::uint32_t reported = GetDevicePid(candidate.Get());
    if (reported == std::uint32_t{m_header.productId}) return candidate;
  }
  return {};
}

}  // namespace ombrix
