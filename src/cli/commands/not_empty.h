#pragma once
// An option's value may not be empty: "" is never taken for "none" or "the default" (an unset
// shell variable would otherwise turn --replay "$TRACE" into a run on the attached controllers,
// or --device "$WHERE" into the first one found). The command line refuses it as a usage
// error that names the option. For the programs' command lines only (CLI11).
#include <string>

#include <CLI/CLI.hpp>

#include "cli/translation/translate.h"

namespace ombrix::cli {

inline CLI::Validator NotEmpty() {
  return CLI::Validator(
      [](const std::string& value) {
        return value.empty() ? std::string(_("an empty value is not allowed (it never means none): give one"))
                             : std::string();
      },
      "");
}

}  // namespace ombrix::cli
