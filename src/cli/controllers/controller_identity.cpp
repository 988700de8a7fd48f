// Finding controllers that could not be told apart after a restart, and saying why.
#include "cli/controllers/controller_identity.h"

#include <algorithm>

#include "cli/translation/translate.h"

namespace ombrix::cli {

// Picks out the first controller, in list order, whose location is empty or shared, and words the
// refusal that names it. An empty list gives nullopt, as a single controller does.
std::optional<AttachedController> FindIndistinct(const std::vector<AttachedController>& controllers) {
  if (controllers.size() < 2) return std::nullopt;
  for (const AttachedController& controller : controllers) {
    const auto sameLocation = [&controller](const AttachedController& other) {
      return other.location == controller.location;
    };
    // The count takes in the controller itself, so 1 means the location is its own. With 1-2, 1-3,
    // 1-2 the first counts 2 and is returned.
    if (controller.location.empty() || std::count_if(controllers.begin(), controllers.end(), sameLocation) > 1)
      return controller;
  }
  return std::nullopt;
}

std::string DescribeIndistinct(const AttachedController& controller) {
  return FormatText(_("%s has no location of its own that the system tells, so after its restart it could not "
                      "be told apart from the other controllers: nothing was sent. Update the controllers one at a "
                      "time with --device PATH, each with no other controller in boot mode attached."),
                    DisplayName(controller).c_str());
}

}  // namespace ombrix::cli
