// The command line library's own words, translated into the language started: its --help
// words and headings, and its error sentences, recognised and rewritten.
#include "cli/translation/parser_words.h"

#include <iterator>
#include <regex>
#include <string>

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

struct Form {
  const char* error;    // the library's class name, as get_name() gives it
  const char* pattern;  // its sentence, the figures as groups
  const char* groups;   // which groups fill our sentence's %s, in order: "21"
  const char* text;     // ours
};

// Every sentence the library builds for the options this program has.
constexpr Form kForms[] = {
    {"RequiredError", R"(^A subcommand is required$)", "", N_("A command is required: list, info, check or flash.")},
    {"RequiredError", R"(^(.+) is required$)", "1", N_("%s is required.")},
    {"ExtrasError", R"(^(?:.+: )?The following arguments? (?:was|were) not expected: (.+)$)", "1",
     N_("Unexpected arguments: %s.")},
    {"ValidationError", R"(^(.+): Value (.+) not in range (.+) to (.+)$)", "1234", N_("%s: %s is not from %s to %s.")},
    {"ValidationError", R"(^(.+): (.+)$)", "12", N_("%s: %s.")},
    {"ConversionError", R"(^Could not convert: (.+) = (.+)$)", "12", N_("%s: the value %s cannot be used.")},
    {"ConversionError", R"(^The value (.+) is not an allowed value for (.+)$)", "21",
     N_("%s: the value %s cannot be used.")},
    {"ArgumentMismatch", R"(^(.+): \d+ required .* missing$)", "1", N_("%s needs a value.")},
    {"ArgumentMismatch", R"(^Expected .* arguments to (.+), got \d+$)", "1", N_("%s needs a value.")},
    {"RequiresError", R"(^(.+) requires (.+)$)", "12", N_("%s can only be used with %s.")},
    {"ExcludesError", R"(^(.+) excludes (.+)$)", "12", N_("%s cannot be used with %s.")},
};

// Our sentence for the library's, in the language started.
std::string Sentence(const CLI::Error& error) {
  const std::string what = error.what();
  for (const Form& form : kForms) {
    std::smatch parts;
    if (error.get_name() != form.error || !std::regex_match(what, parts, std::regex(form.pattern))) continue;
    std::string figures[4];
    for (std::size_t i = 0; form.groups[i] != '\0' && i < std::size(figures); ++i)
      figures[i] = parts.str(static_cast<std::size_t>(form.groups[i] - '0'));
    return FormatText(_(form.text), figures[0].c_str(), figures[1].c_str(), figures[2].c_str(), figures[3].c_str());
  }
  return _("The command line cannot be used.");
}

}  // namespace

void TranslateHelpLabels(CLI::App& app) {
  TranslateOne(app);
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) TranslateOne(*command);
}

void TranslateParseErrors(CLI::App& app, TextSet language) {
  if (language == TextSet::English) return;  // the library's own words
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return Sentence(error) + "\n" + _("Run with --help for more information.") + "\n";
  });
}

}  // namespace ombrix::cli
