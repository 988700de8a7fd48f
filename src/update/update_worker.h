#pragma once
// One firmware update from start to end, on the worker thread: begin, programming pass,
// verification pass, end and restart, reconnection poll, version check, result box.
#include <chrono>
#include <cstdint>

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
int ProgressPosition(std::uint32_t blockAddress, float scale);

class UpdateProcedure : public DeviceDetection {
 public:
  // Needs ports.progress and ports.clock as well.
  explicit UpdateProcedure(const Ports& ports);

  // Runs one update for `job` and returns when it has ended; closes every handle it owns.
  void UpdateWorker(UpdateJob job);

  // Header of the chosen image, exactly as in the file; all zero until one is chosen.
  FirmwareHeader m_header{};
};

}  // namespace ombrix
