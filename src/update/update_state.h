#pragma once
// What the interface thread and the worker share, in one place.
//
// Threading rule: the interface thread writes these fields, and only while no worker runs
// (UpdateSession::IsUpdateRunning is false; that flag itself lives on the interface thread
// only). From the hand-over until the interface thread has heard that the worker ended, nobody
// writes them: the worker reads m_firmwarePath at every region read and m_header.productId at
// every reconnection probe, and has its own copy of m_header in its UpdateJob. The hand-over
// (starting the thread) and the end message order the two threads' accesses; no lock is needed.
#include <cstdint>
#include <filesystem>
#include <string>

#include "device/chid.h"
#include "firmware/firmware_header.h"

namespace ombrix {

struct UpdateState {
  // Header of the chosen image, exactly as in the file; all zero until one is chosen.
  FirmwareHeader m_header{};
  // Full path of the chosen image.
  std::filesystem::path m_firmwarePath;
  // The controller's version value as the pre-flight check read it.
  std::uint32_t m_deviceVersion = 0;
  // Which controller the pre-flight check searches for: by default the first one found, as the
  // dialog takes it; a front end that lets the user choose narrows it.
  DeviceChoice m_deviceChoice;
  // Where the controller the pre-flight check found is plugged in (empty when the backend does
  // not say); the worker's job carries it to the reconnection.
  std::string m_deviceLocation;
};

}  // namespace ombrix
