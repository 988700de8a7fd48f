#pragma once
// A flag takes no value. The command line library reads "--json=5" as --json and drops the 5
// without a word; a value it gives a meaning to (true or false, yes or no, on or off, 1 or 0:
// "--json=false" leaves the flag off) stays allowed, any other is refused as a usage error that
// names the flag. For the programs' command lines only (CLI11).
#include <cstdint>
#include <exception>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/translation/translate.h"

namespace ombrix::cli {

inline CLI::Validator FlagValue() {
  return CLI::Validator(
      [](const std::string& value) {
        try {
          const std::int64_t meaning = CLI::detail::to_flag_value(value);
          if (meaning == 1 || meaning == -1) return std::string();
        } catch (const std::exception&) {  // the library's way of saying it has no meaning
        }
        return FormatText(_("it is a flag and takes no value (=%s)"), value.c_str());
      },
      "");
}

// For each flag of `app` and of its commands, the help and version flags aside.
inline void RefuseFlagValues(CLI::App& app) {
  for (CLI::Option* option : app.get_options([](CLI::Option*) { return true; }))
    if (option->get_expected_max() == 0 && option != app.get_help_ptr() && option != app.get_version_ptr())
      option->check(FlagValue());
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) RefuseFlagValues(*command);
}

}  // namespace ombrix::cli
