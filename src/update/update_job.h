#pragma once
// The worker's input: everything one update needs, owned by the job. Nothing of it is read from
// state that the interface thread keeps.
#include <cstdint>
#include <string>

#include "ports/hid_backend.h"
#include "firmware/firmware_header.h"
#include "firmware/image_bytes.h"

namespace ombrix {

struct UpdateJob {
  HidDevice device;                // the controller in boot-loader mode, the job's to close; empty: none
  // The image as the pre-flight check read it, once: every region the update compares and
  // writes comes from these bytes, and its header is the one checked.
  ImageBytes image{};
  std::uint32_t deviceVersion = 0; // the version the pre-flight check read; only reported
  // Where the controller is plugged in, as the backend's list names it. After the restart only
  // a controller at this location is taken for it. Empty (the backend could not tell where it
  // is): the first controller found is, as the dialog has always done.
  std::string location{};

  FirmwareHeader Header() const { return image.Header(); }
};

}  // namespace ombrix
