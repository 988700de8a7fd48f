// The command line library's error sentences, recognised and rewritten in the language started.
#include "cli/translation/parse_errors.h"

#include <iterator>
#include <regex>
#include <string>

#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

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

void TranslateParseErrors(CLI::App& app, TextSet language) {
  if (language == TextSet::English) return;  // the library's own words
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return Sentence(error) + "\n" + _("Run with --help for more information.") + "\n";
  });
}

}  // namespace ombrix::cli
