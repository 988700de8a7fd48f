#pragma once
// Whether controllers updated at once can be told apart after their restart. Each comes back
// as a new device with a new node; only where it is plugged in (its location) says which one it
// is. So every one needs a location of its own, known to the backend: otherwise one worker's
// reconnection could take another's controller and report its version as its own.
#include <optional>
#include <string>
#include <vector>

#include "cli/controllers/attached_controllers.h"

namespace ombrix::cli {

// The first of `controllers` that could be taken for another after its restart: one whose
// location the backend does not know, or one whose location another of them gives too.
// nullopt when every one has a location of its own, or when there is only one (a single
// update: the update's own rule then holds, that it is the only controller in boot mode).
std::optional<AttachedController> FindIndistinct(const std::vector<AttachedController>& controllers);

// For the user: why `controller` stops an update of them all, and what to do instead.
std::string DescribeIndistinct(const AttachedController& controller);

}  // namespace ombrix::cli
