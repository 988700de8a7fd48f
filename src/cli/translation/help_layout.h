#pragma once
// The layout of --help, as the command line library draws it, made right for any language:
// the columns padded by the columns a name takes on a terminal (a Chinese character takes two),
// not by its bytes; a positional argument shown by its name in the language started (IMAGE:
// 升级文件); and full-width colons after Chinese headings ("用法：", "互斥："). English comes out
// as the library draws it.
#include <CLI/CLI.hpp>

namespace ombrix::cli {

class HelpLayout : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
  std::string make_option(const CLI::Option* option, bool positional) const override;
  std::string make_subcommand(const CLI::App* command) const override;
  std::string make_option_name(const CLI::Option* option, bool positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
};

// One row of the help: "  " and `name` padded to `width` columns, then `description` (its
// further lines indented as far); a name as wide as the column or wider gets a row of its own.
std::string HelpRow(const std::string& name, const std::string& description, std::size_t width);

}  // namespace ombrix::cli
