// The words for each reason a trace is refused. The key a reason names is the trace's own JSON
// key, the same in every language.
#include "cli/trace/trace_problem_text.h"

#include "cli/translation/translate.h"
#include "trace/trace_reader.h"

namespace ombrix::cli {

// Turns a TraceProblem into one translated phrase, chosen by its fault and, for KeyNotHexId, by
// its two numbers as well. `key`, `number` and `expected` are read only by the faults whose words
// need them, and what `number` means depends on the fault: a format version in one, an event's
// number in another.
std::string TraceProblemText(const trace::TraceProblem& problem) {
  using trace::TraceFault;
  const char* key = problem.key.c_str();
  // std::int64_t is long on some systems and long long on others, while %lld needs long long.
  const auto figure = [](std::int64_t number) { return static_cast<long long>(number); };
  switch (problem.fault) {
    case TraceFault::CannotOpen: return _("it cannot be opened");
    case TraceFault::CannotRead: return _("it cannot be read");
    case TraceFault::TooLarge:
      return FormatText(_("it is larger than any trace (%llu MiB)"),
                        static_cast<unsigned long long>(trace::kLargestTrace >> 20));
    case TraceFault::Empty: return _("the trace is empty");
    case TraceFault::LineTooLong: return FormatText(_("the line is longer than %zu bytes"), trace::kLongestLine);
    case TraceFault::NotJson: return _("the line is not JSON");
    case TraceFault::NotJsonCutShort: return _("the line is not JSON (it is cut short)");
    case TraceFault::NotObject: return _("the line is not a JSON object");
    case TraceFault::NotTrace: return _("this is not a trace of this program (\"format\" is another)");
    case TraceFault::UnknownFormatVersion:
      return FormatText(_("this program does not know version %lld of the trace format"), figure(problem.number));
    // The numbered placeholders let a translation name the two in the other order: with number 7
    // and expected 5, event 7 stands where event 5 belongs.
    case TraceFault::OutOfOrder:
      return FormatText(_("event %1$lld stands where event %2$lld belongs"), figure(problem.number),
                        figure(problem.expected));
    case TraceFault::TimeGoesBack: return _("its time is earlier than the time of the event before it");
    case TraceFault::KeyMissing: return FormatText(_("\"%s\" is missing"), key);
    case TraceFault::KeyTooLong: return FormatText(_("\"%s\" is too long"), key);
    case TraceFault::KeyNotText: return FormatText(_("\"%s\" is not a string"), key);
    case TraceFault::KeyNotObject: return FormatText(_("\"%s\" is not an object"), key);
    case TraceFault::KeyNotTrueOrFalse: return FormatText(_("\"%s\" is not true or false"), key);
    case TraceFault::KeyNotWholeNumber: return FormatText(_("\"%s\" is not a whole number"), key);
    case TraceFault::KeyOutOfRange: return FormatText(_("\"%s\" is out of range"), key);
    case TraceFault::KeyNotTextList: return FormatText(_("\"%s\" is not a list of strings"), key);
    case TraceFault::KeyNotHexId:
      // The digit counts are fixed in the words, and the two numbers only choose between them:
      // number 4 with expected 8 gives the first phrase, 4 with 4 the second.
      return problem.expected > problem.number ? FormatText(_("\"%s\" is not 4 to 8 hex digits"), key)
                                               : FormatText(_("\"%s\" is not 4 hex digits"), key);
    case TraceFault::KeyNotReport: return FormatText(_("\"%s\" is not a report in hex"), key);
    case TraceFault::KeyUnknownWord: return FormatText(_("\"%s\" holds a word this program does not know"), key);
  }
  // A fault that no case names ends here with a general phrase. The switch has no default label,
  // so a compiler that checks enum switches can still point out a missing case.
  return _("it is not a trace");
}

}  // namespace ombrix::cli
