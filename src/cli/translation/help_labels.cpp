// The command line library's own --help words and headings, translated into the language started.
#include "cli/translation/help_labels.h"

#include <regex>

#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

// The headings the library groups options and commands under, by default.
[[maybe_unused]] constexpr const char* kGroups[] = {N_("Options"), N_("Subcommands")};

// The library describes a range as "INT in [1 - 16]"; the same, in the language started.
void TranslateRange(CLI::Validator& validator) {
  static const std::regex kRange(R"(^(\S+) in \[(.+) - (.+)\]$)");
  const std::string description = validator.get_description();
  std::smatch parts;
  if (!std::regex_match(description, parts, kRange)) return;
  validator.description(FormatText(_("%1$s in [%2$s - %3$s]"), parts.str(1).c_str(), parts.str(2).c_str(),
                                   parts.str(3).c_str()));
}

// A group's name in the language started; an empty one hides its options and stays empty.
std::string GroupName(const std::string& group) { return group.empty() ? group : std::string(_(group.c_str())); }

void TranslateOne(CLI::App& app) {
  const std::shared_ptr<CLI::FormatterBase> formatter = app.get_formatter();
  for (const char* label : {N_("Usage"), N_("OPTIONS"), N_("SUBCOMMAND"), N_("SUBCOMMANDS"), N_("REQUIRED"),
                            N_("Positionals"), N_("Needs"), N_("Excludes")})
    formatter->label(label, _(label));
  if (CLI::Option* help = app.get_help_ptr()) help->description(_("Print this help message and exit"));
  if (CLI::Option* version = app.get_version_ptr())
    version->description(_("Display program version information and exit"));
  for (CLI::Option* option : app.get_options([](CLI::Option*) { return true; })) {
    option->group(GroupName(option->get_group()));
    // The library's own placeholder for a text; ours are translated where they are set.
    if (option->get_type_name() == "TEXT") option->type_name(_("TEXT"));
    for (int i = 0;; ++i) {
      CLI::Validator* validator = nullptr;
      try {
        validator = option->get_validator(i);
      } catch (const CLI::OptionNotFound&) {  // the library's way of saying there are no more
        break;
      }
      TranslateRange(*validator);
    }
  }
  if (app.get_parent() != nullptr) app.group(GroupName(app.get_group()));
}

}  // namespace

void TranslateHelpLabels(CLI::App& app) {
  TranslateOne(app);
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) TranslateOne(*command);
}

}  // namespace ombrix::cli
