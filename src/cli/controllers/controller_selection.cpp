// Choosing the controllers a command takes: --device, --all, or the first the search finds.
#include "cli/controllers/controller_selection.h"

#include <algorithm>

#include "cli/commands/exit_codes.h"
#include "cli/commands/preflight_notes.h"
#include "cli/controllers/controller_identity.h"
#include "device/device_ids.h"

namespace ombrix::cli {

Selection SelectControllers(const CommandContext& context, DeviceSource& source, const std::string& device,
                            SelectionScope scope) {
  AttachedControllers found = ListAttachedControllers(source.Hid());
  std::vector<AttachedController>& attached = found.controllers;
  std::erase_if(attached, [](const AttachedController& c) { return c.productId != g_bootProductIds[0]; });
  Selection selection;
  if (!device.empty()) {
    if (const std::optional<AttachedController> asked = FindAsked(attached, device)) {
      selection.controllers.push_back(*asked);
      return selection;
    }
    context.console.Err(DescribeMissing(device, attached));
    // The one asked for may be there, and not open to us.
    std::erase_if(found.unopened,
                  [&device](const UnopenedInterface& u) { return u.location != device && u.path != device; });
    const std::string advice = UnopenedAdvice(found.unopened);
    if (!advice.empty()) context.console.Err(advice);
    selection.exitCode = kExitNoController;
    return selection;
  }
  if (attached.empty()) {
    // Told as a single flash tells it: the nodes not opened, or how to put one in boot mode.
    PreflightOutcome none;
    none.kind = PreflightOutcomeKind::NoController;
    none.unopened = std::move(found.unopened);
    ExplainPreflight(context, none, {});
    selection.exitCode = kExitNoController;
    return selection;
  }
  // Every controller was asked for: the ones left out are named.
  if (scope.all) {
    const std::string advice = UnopenedAdvice(found.unopened);
    if (!advice.empty()) context.console.Err(advice);
  }
  if (!scope.all) attached.resize(1);
  if (scope.distinct) {
    if (const std::optional<AttachedController> indistinct = FindIndistinct(attached)) {
      context.console.Err(DescribeIndistinct(*indistinct));
      selection.exitCode = kExitUsage;
      return selection;
    }
  }
  selection.controllers = std::move(attached);
  return selection;
}

}  // namespace ombrix::cli
