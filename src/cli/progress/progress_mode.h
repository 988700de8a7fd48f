#pragma once
// How an update's progress is shown, decided once for a command from its options and the
// terminal, and read by both the line of one update and the lines of several.
#include "cli/terminal/console.h"

namespace ombrix::cli {

enum class ProgressMode {
  Bar,            // stdout is a terminal: lines redrawn in place
  Plain,          // plain lines of named fields on stdout
  PlainToStderr,  // the same on stderr, as stdout carries JSON
  Quiet,          // nothing: only the result
};

// --quiet shows nothing, --json keeps stdout for itself, a terminal gets the bar.
inline ProgressMode ProgressModeFor(bool quiet, bool json) {
  if (quiet) return ProgressMode::Quiet;
  if (json) return ProgressMode::PlainToStderr;
  return Console::StdoutIsTerminal() ? ProgressMode::Bar : ProgressMode::Plain;
}

}  // namespace ombrix::cli
