#pragma once
// Several controllers updated at once: one worker thread each, every one running the core's
// update procedure, exactly the one flash runs, with ports of its own. The workers share the HID
// backend, the clock and the image's path, all safe to use from several threads, and nothing
// else: no lock, no shared display, no terminal (progress goes to lock-free slots).
#include <cstdint>
#include <filesystem>
#include <vector>

#include "cli/attached_controllers.h"
#include "cli/flash_summary.h"
#include "cli/parallel_progress.h"
#include "firmware/firmware_header.h"
#include "ports/clock.h"

namespace ombrix::cli {

struct UpdateTarget {
  AttachedController controller{};
  DeviceHandle device = kNoDevice;  // open; the update owns it from the call on
  std::uint32_t fromVersion = 0;    // what the controller reported before
};

// Updates every target in parallel with the image at `image` (whose header is `header`), the
// progress of target i going to progress.Sink(i). Returns when every worker has ended, one
// summary per target in the same order; a worker that fails does not stop the others. Every
// handle passed in is closed by then. Each worker's waits are those of the update (bounded).
std::vector<ControllerSummary> UpdateInParallel(HidBackend& hid, Clock& clock, const std::filesystem::path& image,
                                                const FirmwareHeader& header, std::vector<UpdateTarget> targets,
                                                ParallelProgress& progress);

}  // namespace ombrix::cli
