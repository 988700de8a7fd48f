#include "update/update_worker.h"

#include <algorithm>

#include "device/device_ids.h"

namespace ombrix {
namespace {

// Every block is 4096 bytes but the last, which holds what remains of the image.
std::uint16_t BlockLength(std::uint32_t address, std::uint32_t imageSize) {
  return static_cast<std::uint16_t>(std::min(kBlockSize, imageSize - address));
}

}  // namespace

UpdateProcedure::UpdateProcedure(const Ports& ports) : DeviceDetection(ports) {}

void UpdateProcedure::UpdateWorker(UpdateJob job) {
  // The job's handle is ours from here on; every way out below closes it.
  UniqueDevice jobDevice(m_hid, job.device);
  if (jobDevice.Get() == kNoDevice) return;
  const DeviceHandle device = jobDevice.Get();

  // Each early end gives the controller back before its box holds this thread.
  auto endWith = [&jobDevice, this](const char* text) {
    jobDevice.Reset();
    ShowMessage(text);
  };

  if (!BeginUpdate(device)) return endWith(kInitializationErrorText);

  const std::uint32_t imageSize = job.header.imageSize;
  if (const char* failed = ProgrammingPass(device, imageSize)) return endWith(failed);
  // Ending the update tells the boot loader the image is complete: it must never hear that
  // about a flash that does not match the image.
  if (const char* failed = VerificationPass(device, imageSize)) return endWith(failed);

  if (EndUpdate(device, job.header)) RestartDevice(device);
  // No further command goes to this handle; after the restart it leads nowhere anyway.
  jobDevice.Reset();

  UniqueDevice returned = AwaitReconnection(job.location);
  if (returned.Get() == kNoDevice) {
    ShowMessage(kUpdateErrorText);
    return;
  }
  const std::uint32_t deviceVersion = GetDeviceVersion(returned.Get());
  returned.Reset();
  ShowMessage(FormatVersionResult(deviceVersion, job.header.VersionValue()).c_str());
}

const char* UpdateProcedure::ProgrammingPass(DeviceHandle device, std::uint32_t imageSize) {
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
    if (compareFailure == BlockFailure::ImageRead) return kFirmwareFileErrorText;

    bool rewritten = false;
    if (!blockDone && EraseFlash(device, address)) {
      BlockFailure writeFailure = BlockFailure::None;
      rewritten = blockDone = WriteFirmware(device, address, length, &writeFailure) != 0;
      if (writeFailure == BlockFailure::ImageRead) return kFirmwareFileErrorText;
    }

    if (blockDone) {
      address += length;
      failedAttempts = 0;
    } else {
      ++failedAttempts;
    }
    // After every attempt, so a block tried again shows the same position again.
    progress.SetProgress(ProgressPosition(address, scale), ProgressDetail{address, imageSize, rewritten});
    // Each failed attempt has shown its own box already; a controller that keeps failing the
    // same block must not keep the user closing boxes without end.
    if (failedAttempts == kBlockAttempts) return kUpdateErrorText;
  }
  return nullptr;
}

const char* UpdateProcedure::VerificationPass(DeviceHandle device, std::uint32_t imageSize) {
  for (std::uint32_t address = 0; address < imageSize;) {
    const std::uint16_t length = BlockLength(address, imageSize);
    BlockFailure failure = BlockFailure::None;
    if (CompareBlockCrc(device, address, length, &failure) == 0)
      return failure == BlockFailure::ImageRead ? kFirmwareFileErrorText : kUpdateErrorText;
    address += length;
  }
  return nullptr;
}

UniqueDevice UpdateProcedure::AwaitReconnection(const std::string& location) {
  Clock& clock = *GetPorts().clock;
  // The restart gives the controller a new node and path; where it is plugged in stays.
  const DeviceChoice sameController{.location = location, .path = {}};
  for (int probe = 1; probe <= kReconnectProbes; ++probe) {
    clock.Sleep(kReconnectDelay);
    DeviceHandle found = kNoDevice;
    m_hid.FindDevice(&found, kBootVendorId, g_bootProductIds[0], sameController);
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
