#include "cli/translation/help_layout.h"

#include "cli/terminal/line_fit.h"
#include "cli/translation/chinese_typography.h"
#include "cli/translation/translate.h"
#include "cli/translation/word_list.h"

namespace ombrix::cli {
namespace {

// How an option is named where another one refers to it: a positional by its shown name.
std::string Reference(const CLI::Option* option) {
  return option->get_positional() ? std::string(_(option->get_name().c_str())) : option->get_name();
}

// A positional shown by the reader's own word for it (升级文件) says what it takes: the
// library's word for its type after it (文本) only repeats it, in words of the library.
bool TypeShown(const CLI::Option* option) {
  if (option->get_type_name().empty()) return false;
  if (!option->get_positional()) return true;
  const std::string name = option->get_name(true, false);
  return name == _(name.c_str());
}

}  // namespace

std::string HelpRow(const std::string& name, const std::string& description, std::size_t width) {
  std::string row = "  " + name;
  const std::size_t used = DisplayColumns(row);
  if (description.empty()) return row + "\n";
  if (used >= width) row += "\n" + std::string(width, ' ');
  else row += std::string(width - used, ' ');
  for (const char c : description) {
    row += c;
    if (c == '\n') row += std::string(width, ' ');
  }
  return row + "\n";
}

std::string HelpLayout::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const {
  return FullWidthColonsAfterWide(CLI::Formatter::make_help(app, std::move(name), mode));
}

std::string HelpLayout::make_option(const CLI::Option* option, bool positional) const {
  return HelpRow(make_option_name(option, positional) + make_option_opts(option), make_option_desc(option),
                 get_column_width());
}

std::string HelpLayout::make_subcommand(const CLI::App* command) const {
  return HelpRow(command->get_display_name(true), command->get_description(), get_column_width());
}

std::string HelpLayout::make_option_name(const CLI::Option* option, bool positional) const {
  // A positional's name is only shown, never typed: the reader's word for it. The library's own
  // words for it are in the catalog (N_("IMAGE") where it is declared).
  if (positional) return _(option->get_name(true, false).c_str());
  return option->get_name(false, true);
}

// As the library writes them, with the names of positionals as shown and lists of options
// joined as every list is.
std::string HelpLayout::make_option_opts(const CLI::Option* option) const {
  if (!option->get_option_text().empty()) return " " + option->get_option_text();
  std::string opts;
  if (option->get_type_size() != 0) {
    if (TypeShown(option)) opts += " " + get_label(option->get_type_name());
    if (!option->get_default_str().empty()) opts += "=" + option->get_default_str();
    if (option->get_expected_max() == CLI::detail::expected_max_vector_size) opts += " ...";
    else if (option->get_expected_min() > 1) opts += " x " + std::to_string(option->get_expected());
    if (option->get_required()) opts += " " + get_label("REQUIRED");
  }
  if (!option->get_envname().empty()) opts += " (" + get_label("Env") + ":" + option->get_envname() + ")";
  const auto references = [](const std::set<CLI::Option*>& others) {
    std::vector<std::string> names;
    for (const CLI::Option* other : others) names.push_back(Reference(other));
    return JoinedList(names);
  };
  if (!option->get_needs().empty()) opts += " " + get_label("Needs") + ": " + references(option->get_needs());
  if (!option->get_excludes().empty()) opts += " " + get_label("Excludes") + ": " + references(option->get_excludes());
  return opts;
}

}  // namespace ombrix::cli
