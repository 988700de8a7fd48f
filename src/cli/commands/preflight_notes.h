#pragma once
// What a terminal user needs beyond the boxes when a pre-flight check stops: which boot
// loader nodes could not be opened, or why the image could not be (the dialog says nothing
// then).
#include "cli/commands/commands.h"
#include "update/update_outcome.h"

namespace ombrix::cli {

// Writes the note for `outcome` to stderr, if it has one. `image` is the path as the user gave it.
void ExplainPreflight(const CommandContext& context, const PreflightOutcome& outcome,
                      const std::filesystem::path& image);

}  // namespace ombrix::cli
