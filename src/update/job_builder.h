#pragma once
// The one place a checked UpdateJob is made: the controller chosen for an update and the image
// as it was read once become the job the worker runs, or the reason there is none. The dialog,
// flash, flash --all, the station and the page all get their jobs here.
#include <optional>
#include <string>

#include "device/boot_loader_port.h"
#include "device/device_link.h"
#include "device/device_search.h"
#include "firmware/image_bytes.h"
#include "update/update_job.h"
#include "update/update_outcome.h"

namespace ombrix {

// What BuildUpdateJob made of a controller and an image. `job` is set exactly when
// outcome.kind is Passed.
struct JobBuild {
  PreflightOutcome outcome;
  std::optional<UpdateJob> job;

  bool Built() const { return job.has_value(); }
};

// `controller`: the controller in boot-loader mode the search chose, open (empty: none was
// found). `location`: where it is plugged in, as the backend's list names it (empty when the
// list does not say). `image`: the image as it was read once, header and payload, not refused.
//
// Asks the controller for its product id and compares it, widened to 32 bits, with all 32 bits
// of the image header's productId; a query that failed has told its notice through `link` and
// answers 0, which is compared like any id. Then reads the controller's version (0 when it does
// not come). Returns, with outcome.header the image's header and outcome.location `location`:
//   FileUnreadable `image` was empty: nothing asked.
//   NoController   `controller` was empty: nothing asked.
//   OtherProduct   the ids differ (outcome.controllerProductId what the controller reported).
//   Passed         `job` holds the controller, the image, the version and the location;
//                  outcome.deviceVersion the version.
// Every controller not handed out in `job` is closed before it returns. outcome.image is left
// empty: the path is the caller's. Shows nothing and writes no front end's state; the
// exchanges run on the calling thread, each bounded by SendCommand's own waits.
JobBuild BuildUpdateJob(BootLoaderPort& link, HidDevice controller, std::string location, ImageBytes image);

// The check of an update, for every front end: searches over the link for the controller in
// boot-loader mode under the first boot id, among the interfaces `choice` allows, and hands
// what it found (or nothing: NoController, with outcome.unopened the interfaces the search could
// not open) with `image` to BuildUpdateJob.
JobBuild CheckController(BootLoaderPort& link, ImageBytes image, const DeviceChoice& choice);

}  // namespace ombrix
