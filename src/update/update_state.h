#pragma once
// What the interface thread keeps of the image chosen last and the controller it was checked
// against: the dialog's own members (m_header, m_firmwarePath, m_deviceVersion), which it shows
// and which stay until the next click overwrites them. The update button's handler writes them
// from what the pre-flight check found (RecordPreflight), on the interface thread. A running
// update reads none of them: its job carries its own copies.
#include <cstdint>
#include <filesystem>

#include "device/device_search.h"
#include "firmware/firmware_header.h"
#include "firmware/image_bytes.h"

namespace ombrix {

struct UpdateState {
  // Header of the chosen image, exactly as in the file; all zero until one is chosen.
  FirmwareHeader m_header{};
  // Full path of the chosen image.
  std::filesystem::path m_firmwarePath;
  // The chosen image as the pre-flight check read it (with m_header); empty until one is read.
  ImageBytes m_image;
  // The controller's version value as the pre-flight check read it.
  std::uint32_t m_deviceVersion = 0;
  // Which controller the pre-flight check is told to search for: by default the first one found, as the
  // dialog takes it; a front end that lets the user choose narrows it.
  DeviceChoice m_deviceChoice;
};

}  // namespace ombrix
