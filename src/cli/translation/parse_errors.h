#pragma once
// The command line library's own errors ("--wait: Value 9999 not in range 0 to 3600", "Run with
// --help for more information.") in the language started: English as the library writes them,
// other languages from the catalog, with the option names and values taken out of the library's
// sentence and put into ours.
#include <CLI/CLI.hpp>

#include "texts/localized_texts.h"

namespace ombrix::cli {

// Sets the failure message of `app` (and so of its subcommands) for `language`.
void TranslateParseErrors(CLI::App& app, TextSet language);

}  // namespace ombrix::cli
