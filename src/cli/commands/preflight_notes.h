#pragma once
// What a terminal user needs beyond the boxes when a pre-flight check stops or an update fails:
// which boot loader nodes could not be opened, why the image could not be, and the core's plain
// words (what happened, the controller's state, the next step). These go to stderr, always: the
// fixed result text stays the last line of stdout, where scripts read it.
#include <optional>
#include <string>

#include "cli/commands/commands.h"
#include "ports/text_source.h"
#include "update/update_outcome.h"

namespace ombrix::cli {

// The text the check's outcome prints where the dialog shows its box, as the command line shows
// it: none for NoController, whose box ("please handle work in BOOT mode") the command line
// replaces by the boot mode advice of ExplainPreflight.
std::optional<std::string> ShownPreflightText(const PreflightOutcome& outcome, TextSource& texts);

// Writes the notes and the plain words for `outcome` to stderr, if it has any. `image` is the
// path as the user gave it.
void ExplainPreflight(const CommandContext& context, const PreflightOutcome& outcome,
                      const std::filesystem::path& image);

// The core's plain words for `outcome` in `set`, with what the command line adds (for no
// controller: how `ombrix-update list` shows one); empty when there are none. No line feed at
// the end.
std::string PreflightWords(const PreflightOutcome& outcome, TextSet set);
// The same for an update's report; empty for a success.
std::string UpdateWords(const UpdateOutcome& report, TextSet set);

// With -v, after a failure: the report's own figures on one line ("report: outcome block-failed,
// step writing, block 0x002000, 0 of 16 blocks rewritten, 0 bytes, 0.7 s, 0 tries without an
// answer, 9 commands failed"), the outcome and step as their stable words.
std::string ReportFigures(const UpdateOutcome& report);

}  // namespace ombrix::cli
