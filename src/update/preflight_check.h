#pragma once
// The pre-flight check of an image against the attached controller: the one read of the image
// and its refusals, the search, then the job builder's product check and version. It shows
// nothing and keeps no state: the update button's handler shows the box of its outcome and
// records it as the dialog's members; ombrix-update's commands tell it their own way.
#include <filesystem>

#include "device/device_search.h"
#include "device/device_link.h"
#include "firmware/image_bytes.h"
#include "update/image_source.h"
#include "update/job_builder.h"
#include "update/update_outcome.h"
#include "update/update_state.h"

namespace ombrix {

// What the check ended in: outcome.kind is always set (Passed, or why it stopped), and
// outcome.image is the path checked. `image` holds the image as it was read whenever it could
// be (every outcome but FileNotOpened, ImageRefused and FileUnreadable). `job` is set exactly
// when it passed: the open controller, that image, the version and the location, ready for
// the worker; otherwise no device is open.
struct PreflightResult {
  PreflightOutcome outcome;
  ImageBytes image;
  std::optional<UpdateJob> job;

  bool Passed() const { return job.has_value(); }
};

// The image half of the check, for an image at `path` as ImageSource::Load read it: outcome.image
// is `path`; FileNotOpened when it could not be opened; ImageRefused (with problem and
// fileSize) when ImageDescription::Problem refuses it; FileUnreadable when it opened but was not
// read in full; otherwise Passed, with its header and fileSize, and the controller is next.
PreflightOutcome ExamineImage(const std::filesystem::path& path, const ImageLoad& load);

class PreflightCheck {
 public:
  // Every reference must outlive the check. One thread at a time, and only while no update runs
  // on the check's components.
  PreflightCheck(BootLoaderPort& link, ImageSource& source) : m_link(link), m_source(source) {}

  // Checks `image`: reads it, once, through the source (the header and the payload it
  // announces; every later use is served from those bytes) and stops where ExamineImage does
  // (a file shorter than its header plus imageSize, or one announcing more than any image
  // holds, is refused: the worker would otherwise program bytes it does not have). Otherwise searches
  // for the controller under the first boot id, among the interfaces `choice` allows (none:
  // NoController), and hands it and the image to BuildUpdateJob (OtherProduct or Passed).
  // The device notices of the queries go to the link's port as they happen; nothing else is
  // shown.
  PreflightResult Examine(const std::filesystem::path& image, const DeviceChoice& choice) const;

 private:
  BootLoaderPort& m_link;
  ImageSource& m_source;
};

// What the interface thread keeps of a check (the dialog's members): m_firmwarePath always;
// m_header and m_image once the image was read (a file that was not leaves the last ones);
// m_deviceVersion once the check passed.
void RecordPreflight(const PreflightResult& checked, UpdateState& state);

}  // namespace ombrix
