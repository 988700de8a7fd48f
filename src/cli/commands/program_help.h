#pragma once
// What --help prints for the program as a whole. On Linux CLI11's summary of the options (the
// man page is installed beside the program, and the packaging tests hold the two to each
// other). Windows has no man: there the manual page itself, rendered from docs/man at build
// time, is the help: the Chinese manual in a Chinese run. A command's own --help is CLI11's on
// both.
#include <CLI/CLI.hpp>

#include "texts/localized_texts.h"

namespace ombrix::cli {

// Sets `app`'s help up as this system has it, in `language`.
void SetProgramHelp(CLI::App& app, TextSet language);

}  // namespace ombrix::cli
