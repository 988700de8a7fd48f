#pragma once
// Which controllers a command takes: the one --device names, every one (--all), or the first
// the update's own search finds, as flash and check always have.
#include <string>
#include <vector>

#include "cli/controllers/attached_controllers.h"
#include "cli/commands/commands.h"

namespace ombrix::cli {

struct Selection {
  std::vector<AttachedController> controllers;  // in the order of the search; empty on failure
  int exitCode = 0;                             // kExitNoController when nothing was selected
};

// What a command asks for beyond --device.
struct SelectionScope {
  bool all = false;       // --all: every controller attached, not just the first
  // With `all`, for an update of them all at once: every controller must be told apart from
  // the others after its restart (controller_identity.h), or none is selected.
  bool distinct = false;
};

// Only controllers under the boot loader's first product id: the update searches no other.
// When none is selected, says so on stderr before returning (how to put one in boot mode, as
// ExplainPreflight tells it; which were attached when --device named another; why and what to do
// when a boot loader that may be the one asked for could not be opened (UnopenedAdvice); with
// `distinct`, which controller could be taken for another, and kExitUsage). With `all`, the
// boot loaders that could not be opened are named on stderr even when others were selected.
Selection SelectControllers(const CommandContext& context, DeviceSource& source, const std::string& device,
                            SelectionScope scope);

}  // namespace ombrix::cli
