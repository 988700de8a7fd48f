#pragma once
// The words of --help that the command line library writes itself (Usage, OPTIONS, REQUIRED,
// the help and version flags' lines), in the language started (translate.h).
#include <CLI/CLI.hpp>

namespace ombrix::cli {

// For `app` and each of its subcommands; call it once every option is added.
void TranslateHelpLabels(CLI::App& app);

}  // namespace ombrix::cli
