// The one place a checked UpdateJob is made (see job_builder.h).
#include "update/job_builder.h"

#include <utility>

#include "device/device_ids.h"
#include "update/image_description.h"

namespace ombrix {

JobBuild BuildUpdateJob(BootLoaderPort& link, HidDevice controller, std::string location, ImageBytes image) {
  JobBuild built;
  PreflightOutcome& outcome = built.outcome;
  outcome.header = image.Header();
  outcome.location = std::move(location);
  // Nothing the worker could compare or write.
  if (image.Empty()) {
    outcome.problem = ImageProblem::Unreadable;
    outcome.kind = PreflightKindFor(outcome.problem);
    return built;
  }
  // Confirming an update with nothing to update would start a worker that silently does
  // nothing and leave the button disabled: the caller tells the user instead.
  if (!controller) {
    outcome.kind = PreflightOutcomeKind::NoController;
    return built;
  }

  // A query that failed has told its notice and answers 0, which is compared like any id.
  outcome.controllerProductId = link.GetDevicePid(controller).productId;
  if (!ImageIsFor(outcome.header, outcome.controllerProductId)) {
    outcome.problem = ImageProblem::OtherProduct;
    outcome.kind = PreflightKindFor(outcome.problem);
    return built;
  }

  outcome.deviceVersion = link.GetDeviceVersion(controller).version;
  outcome.kind = PreflightOutcomeKind::Passed;
  built.job = UpdateJob{.device = std::move(controller),
                        .image = std::move(image),
                        .deviceVersion = outcome.deviceVersion,
                        .location = outcome.location};
  return built;
}

JobBuild CheckController(BootLoaderPort& link, ImageBytes image, const DeviceChoice& choice) {
  DeviceSearch search = link.FindDevice(kBootVendorId, g_bootProductIds[0], choice);
  std::optional<FoundDevice>& found = search.found;
  if (found) return BuildUpdateJob(link, std::move(found->device), std::move(found->location), std::move(image));
  JobBuild none = BuildUpdateJob(link, HidDevice{}, std::string{}, std::move(image));
  // Nothing found: what could not be opened tells the user why.
  none.outcome.unopened = std::move(search.unopened);
  none.outcome.passedOver = std::move(search.passedOver);
  return none;
}

}  // namespace ombrix
