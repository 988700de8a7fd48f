#include "cli/translation/help_labels.h"

#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

// The headings the library groups options and commands under, by default.
[[maybe_unused]] constexpr const char* kGroups[] = {N_("Options"), N_("Subcommands")};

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
  for (CLI::Option* option : app.get_options([](CLI::Option*) { return true; }))
    option->group(GroupName(option->get_group()));
  if (app.get_parent() != nullptr) app.group(GroupName(app.get_group()));
}

}  // namespace

void TranslateHelpLabels(CLI::App& app) {
  TranslateOne(app);
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) TranslateOne(*command);
}

}  // namespace ombrix::cli
