#pragma once
// One firmware update from start to end, on the worker thread: begin, programming pass,
// verification pass, end and restart, reconnection poll, version check, result box.
#include <chrono>
#include <cstdint>
#include <string>

#include "device/device_detection.h"
#include "firmware/firmware_header.h"
#include "update/update_job.h"

namespace ombrix {

inline constexpr std::uint32_t kBlockSize = 4096;
inline constexpr int kReconnectProbes = 20;
inline constexpr std::chrono::milliseconds kReconnectDelay{500};
// Attempts of one block in the programming pass (each from its comparison on).
inline constexpr int kBlockAttempts = 3;

// The worker's own result texts, the same in every interface language.
inline constexpr char kInitializationErrorText[] = "Initialization error";
inline constexpr char kUpdateSuccessText[] = " update success \n";
inline constexpr char kUpdateErrorText[] = " update error  \n";
inline constexpr char kVersionMismatchFormat[] = " update error :%x -- %x \n";
inline constexpr char kFirmwareFileErrorText[] = "firmware file error";

// The position after `blockAddress` bytes of `scale` (imageSize as float), computed in single
// precision as the bar has always shown it: 409600 bytes give 52 after block 53.
// 0..100; a `scale` that is not above 0 gives 100 (nothing to program is complete).
int ProgressPosition(std::uint32_t blockAddress, float scale);

// The worker's final text for the version the controller came back with: " update success \n"
// when the two are equal, else " update error :%x -- %x \n" (controller's value, then image's).
std::string FormatVersionResult(std::uint32_t deviceVersion, std::uint32_t imageVersion);

class UpdateProcedure : public DeviceDetection {
 public:
  // Needs ports.progress and ports.clock as well.
  explicit UpdateProcedure(const Ports& ports);

  // Runs one update for `job` and returns when it has ended; closes every handle it owns.
  // Takes ownership of job.device (kNoDevice: ends at once, silently). Waits for every exchange,
  // every progress position and every message box it raises, and sleeps through ports.clock in
  // the reconnection poll (at most 20 x 500 ms plus the probes). Ends in exactly one of:
  //   - "Initialization error": the boot loader refused the start;
  //   - " update error  \n": a block failed 3 attempts, a block differed in the verification,
  //     or the controller did not come back with the image's product id within 20 probes (at
  //     job.location: another controller with the same ids is not it);
  //   - "firmware file error": the image could not be read in full during the update;
  //   - the text of FormatVersionResult, once the controller is back.
  // Sends EndUpdate only after a clean verification, and never touches the button.
  void UpdateWorker(UpdateJob job);

  // Header of the chosen image, exactly as in the file; all zero until one is chosen.
  // Written on the interface thread only while no worker runs; the worker reads its productId
  // at every probe.
  FirmwareHeader m_header{};

 private:
  // Each pass returns nullptr when it went through, or the text the update ends with.
  const char* ProgrammingPass(DeviceHandle device, std::uint32_t imageSize);
  const char* VerificationPass(DeviceHandle device, std::uint32_t imageSize);
  // Probes for the restarted controller (at `location` only, unless it is empty); the open
  // handle of the one that answered with m_header's productId, or an empty UniqueDevice after
  // the last probe.
  UniqueDevice AwaitReconnection(const std::string& location);
};

}  // namespace ombrix
