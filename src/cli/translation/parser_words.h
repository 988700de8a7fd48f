#pragma once
// The words the command line library writes itself, in the language started (translate.h):
// those of --help (Usage, OPTIONS, REQUIRED, the help and version flags' lines) and its errors
// ("--wait: Value 9999 not in range 0 to 3600", "Run with --help for more information."):
// English as the library writes them, other languages from the catalog, with the option names
// and values taken out of the library's sentence and put into ours.
#include <CLI/CLI.hpp>

#include "texts/localized_texts.h"

namespace ombrix::cli {

// For `app` and each of its subcommands; call it once every option is added.
void TranslateHelpLabels(CLI::App& app);

// Sets the failure message of `app` (and so of its subcommands) for `language`.
void TranslateParseErrors(CLI::App& app, TextSet language);

}  // namespace ombrix::cli
