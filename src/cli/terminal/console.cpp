#include "cli/terminal/console.h"

#include <cstdio>
#include <string>

#include "cli/terminal/line_fit.h"
#include "cli/terminal/terminal_facts.h"

namespace ombrix::cli {
namespace {

void Write(std::FILE* stream, std::string_view text, bool endLine) {
  std::fwrite(text.data(), 1, text.size(), stream);
  if (endLine && (text.empty() || text.back() != '\n')) std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

bool Console::StdoutIsTerminal() { return ombrix::cli::StdoutIsTerminal(); }
bool Console::StdinIsTerminal() { return ombrix::cli::StdinIsTerminal(); }

void Console::Out(std::string_view text) {
  std::lock_guard lock(m_mutex);
  if (m_held) {
    m_heldLines.emplace_back(false, text);
    return;
  }
  EndBarLocked();
  Write(m_out, text, true);
}

void Console::Err(std::string_view text) {
  std::lock_guard lock(m_mutex);
  if (m_held) {
    m_heldLines.emplace_back(true, text);
    return;
  }
  EndBarLocked();
  Write(m_err, text, true);
}

bool Console::Ask(std::string_view text, std::string& answer, bool toStderr) {
  std::lock_guard lock(m_mutex);
  if (m_held) return false;
  EndBarLocked();
  Write(toStderr ? m_err : m_out, text, false);
  answer.clear();
  // One line, read a character at a time so no input beyond it is taken; a line of any
  // length is read to its end but only its start is kept.
  constexpr std::size_t kKept = 64;
  for (;;) {
    const int c = std::fgetc(stdin);
    if (c == EOF) return false;
    if (c == '\n') return true;
    if (answer.size() < kKept) answer.push_back(static_cast<char>(c));
  }
}

void Console::Bar(std::string_view line) {
  const std::string fitted = FitToColumns(line, Columns());
  const std::size_t columns = DisplayColumns(fitted);
  std::lock_guard lock(m_mutex);
  if (m_held) return;
  // Blanks over what a longer line before left behind.
  const std::size_t previous = m_barOpen ? m_barLength : 0;
  std::string text = "\r" + fitted;
  if (columns < previous) text.append(previous - columns, ' ');
  Write(m_out, text, false);
  m_barOpen = true;
  m_barLength = columns;
}

void Console::ReplayInto(Console& to) {
  std::vector<std::pair<bool, std::string>> lines;
  {
    std::lock_guard lock(m_mutex);
    lines.swap(m_heldLines);
  }
  for (const auto& [toStderr, text] : lines) toStderr ? to.Err(text) : to.Out(text);
}

std::optional<std::size_t> Console::Columns() const {
  if (m_out != stdout) return std::nullopt;
  return TerminalColumns();
}

void Console::EndBarLocked() {
  if (!m_barOpen) return;
  Write(m_out, "\n", false);
  m_barOpen = false;
}

}  // namespace ombrix::cli
