// The core's texts on a terminal: printed, asked as y/N, the notices and the texts of a set.
#include "cli/terminal/terminal_ports.h"

#include <cctype>

#include "device/command_texts.h"
#include "update/debugger_line.h"

namespace ombrix::cli {
namespace {

// Only marked for the catalog here, since a constant cannot call the translation; Confirm looks it
// up with _() at the moment it prints.
constexpr const char* kNoTerminal =
    N_("Not confirmed: there is no terminal to ask on. Run with --yes to update without asking.");

// Lowercases, then trims both ends, so " YES " becomes "yes" and counts. An empty answer or any
// other word, such as "yeah", is a no.
bool IsYes(std::string answer) {
  // The cast matters: tolower and isspace are undefined for negative values, which a non-ASCII
  // byte can be in a plain char.
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.front()))) answer.erase(0, 1);
  return answer == "y" || answer == "yes";
}

}  // namespace

void PrintText(Console& console, bool toStderr, std::string_view text) {
  toStderr ? console.Err(text) : console.Out(text);
}

bool Confirm(Console& console, const ConfirmOptions& options, std::string_view question, const std::string* caption) {
  // Both flags are needed for silence: `quiet` alone still prints, because somebody then has to
  // answer the question.
  if (!(options.quiet && options.assumeYes)) {
    if (caption != nullptr && !caption->empty()) PrintText(console, options.toStderr, *caption);
    PrintText(console, options.toStderr, question);
  }
  // Comes before the terminal check, so that --yes works with stdin piped or closed.
  if (options.assumeYes) return true;
  if (!Console::StdinIsTerminal()) {
    console.Err(_(kNoTerminal));
    return false;
  }
  std::string answer;
  // No answer read counts as a refusal, never as consent.
  if (!console.Ask(options.prompt, answer, options.toStderr)) return false;
  return IsYes(answer);
}

void TerminalNotices::OnCommandFailed(const CommandFailure& failure) {
  PrintText(m_console, m_toStderr, CommandFailureText(failure.command));
}

std::string TerminalTexts::LoadLocalizedString(int index) { return std::string(LocalizedText(m_set, index)); }

void TerminalTexts::OnConfirmationCancelled() {
  if (m_verbose) m_console.Err(kCancelDebugLine);
}

}  // namespace ombrix::cli
