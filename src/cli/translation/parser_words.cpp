// The command line library's own words, translated into the language started: its --help
// words and headings, and its error sentences, recognised and rewritten.
#include "cli/translation/parser_words.h"

#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "cli/translation/chinese_typography.h"
#include "cli/translation/help_layout.h"
#include "cli/translation/translate.h"
#include "cli/translation/word_list.h"

namespace ombrix::cli {
namespace {

// The headings the library groups options and commands under, by default, and the names it
// gives the types of values.
[[maybe_unused]] constexpr const char* kGroups[] = {N_("Options"), N_("Subcommands")};
[[maybe_unused]] constexpr const char* kTypes[] = {N_("INT"), N_("UINT")};

// The library describes a range as "INT in [1 - 16]"; the same, in the language started.
void TranslateRange(CLI::Validator& validator) {
  static const std::regex kRange(R"(^(\S+) in \[(.+) - (.+)\]$)");
  const std::string description = validator.get_description();
  std::smatch parts;
  if (!std::regex_match(description, parts, kRange)) return;
  validator.description(FormatText(_("%1$s in [%2$s - %3$s]"), _(parts.str(1).c_str()), parts.str(2).c_str(),
                                   parts.str(3).c_str()));
}

// A group's name in the language started; an empty one hides its options and stays empty.
std::string GroupName(const std::string& group) { return group.empty() ? group : std::string(_(group.c_str())); }

void TranslateOne(CLI::App& app, const std::shared_ptr<HelpLayout>& layout) {
  // The program's help may have a layout of its own (program_help.h): one built on ours.
  std::shared_ptr<CLI::FormatterBase> formatter = app.get_formatter();
  if (std::dynamic_pointer_cast<HelpLayout>(formatter) == nullptr) app.formatter(formatter = layout);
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
  CLI::ExitCodes error;  // the library's kind of error (its name may be the command's instead)
  const char* pattern;  // its sentence, the figures as groups
  const char* groups;   // which groups fill our sentence's %s, in order: "21"
  const char* text;     // ours
};

// Every sentence the library builds for the options this program has.
constexpr Form kForms[] = {
    {CLI::ExitCodes::RequiredError, R"(^(.+) is required$)", "1", N_("%s is required.")},
    {CLI::ExitCodes::ExtrasError, R"(^(?:.+: )?The following arguments? (?:was|were) not expected: (.+)$)", "1",
     N_("Unexpected arguments: %s.")},
    // A value that is no whole number is out of any range too: the reader is told what it is not.
    {CLI::ExitCodes::ValidationError, R"(^(.+): Value (?!-?\d+ not in )(.+) not in range (.+) to (.+)$)", "1234",
     N_("%s: %s is not a whole number from %s to %s.")},
    {CLI::ExitCodes::ValidationError, R"(^(.+): Value (.+) not in range (.+) to (.+)$)", "1234", N_("%s: %s is not from %s to %s.")},
    {CLI::ExitCodes::ValidationError, R"(^(.+): (.+)$)", "12", N_("%s: %s.")},
    {CLI::ExitCodes::ConversionError, R"(^Could not convert: (.+) = (.+)$)", "12", N_("%s: the value %s cannot be used.")},
    {CLI::ExitCodes::ConversionError, R"(^The value (.+) is not an allowed value for (.+)$)", "21",
     N_("%s: the value %s cannot be used.")},
    {CLI::ExitCodes::ArgumentMismatch, R"(^(.+): \d+ required .* missing$)", "1", N_("%s needs a value.")},
    {CLI::ExitCodes::ArgumentMismatch, R"(^Expected .* arguments to (.+), got \d+$)", "1", N_("%s needs a value.")},
    {CLI::ExitCodes::RequiresError, R"(^(.+) requires (.+)$)", "12", N_("%s can only be used with %s.")},
    {CLI::ExitCodes::ExcludesError, R"(^(.+) excludes (.+)$)", "12", N_("%s cannot be used with %s.")},
};

// A figure of the library's sentence as the reader knows it: a positional by its shown name
// (IMAGE: 升级文件, as --help shows it), "IMAGE or --manifest" with both named so.
std::string Figure(const CLI::App& app, const std::string& figure) {
  static const std::regex kEither(R"(^(\S+) or (\S+)$)");
  std::smatch parts;
  if (std::regex_match(figure, parts, kEither))
    return FormatText(_("%s or %s"), Figure(app, parts.str(1)).c_str(), Figure(app, parts.str(2)).c_str());
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    for (const CLI::Option* option : command->get_options([](const CLI::Option* o) { return o->get_positional(); }))
      if (option->get_name() == figure) return _(figure.c_str());
  return figure;
}

// The arguments left over, in the order given, as a list.
std::string Extras(const CLI::App& app) { return JoinedList(app.remaining(true)); }

// A missing command, in the language started, with the commands there are: the word given in
// its place named (ombrix-update bogus), if one was. nullopt for any other error.
std::optional<std::string> CommandSentence(const CLI::App& app, const CLI::Error& error) {
  if (error.get_exit_code() != static_cast<int>(CLI::ExitCodes::RequiredError) ||
      std::string(error.what()) != "A subcommand is required")
    return std::nullopt;
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(command->get_name());
  for (const std::string& given : app.remaining(true))
    if (!given.empty() && given.front() != '-')
      return WithoutSpacesBetweenWide(
          FormatText(_("%s is not a command: give one of %s."), given.c_str(), JoinedList(names).c_str()));
  return WithoutSpacesBetweenWide(FormatText(_("A command is required: give one of %s."), JoinedList(names).c_str()));
}

// Our sentence for the library's, in the language started: every one names what it is about.
std::string Sentence(const CLI::App& app, const CLI::Error& error) {
  const std::string what = error.what();
  for (const Form& form : kForms) {
    std::smatch parts;
    if (error.get_exit_code() != static_cast<int>(form.error) || !std::regex_match(what, parts, std::regex(form.pattern)))
      continue;
    std::string figures[4];
    for (std::size_t i = 0; form.groups[i] != '\0' && i < std::size(figures); ++i)
      figures[i] = Figure(app, parts.str(static_cast<std::size_t>(form.groups[i] - '0')));
    if (form.error == CLI::ExitCodes::ExtrasError) figures[0] = Extras(app);
    return WithoutSpacesBetweenWide(
        FormatText(_(form.text), figures[0].c_str(), figures[1].c_str(), figures[2].c_str(), figures[3].c_str()));
  }
  // A sentence the table does not know: the library's English has no place in another language.
  return _("The command line cannot be used.");
}

}  // namespace

void TranslateHelpLabels(CLI::App& app) {
  const auto layout = std::make_shared<HelpLayout>();
  TranslateOne(app, layout);
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) TranslateOne(*command, layout);
}

void TranslateParseErrors(CLI::App& app, TextSet language) {
  app.failure_message([language](const CLI::App* failed, const CLI::Error& error) {
    std::optional<std::string> sentence = CommandSentence(*failed, error);
    // Other errors in English are the library's own words.
    if (!sentence && language == TextSet::English) return CLI::FailureMessage::simple(failed, error);
    if (!sentence) sentence = Sentence(*failed, error);
    return *sentence + "\n" + _("Run with --help for more information.") + "\n";
  });
}

}  // namespace ombrix::cli
