// The console: whole lines out, the redrawn bar line, the JSON document, and answers read.
#include "cli/terminal/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/terminal/line_fit.h"
#include "cli/terminal/terminal_facts.h"
#include "cli/translation/translate.h"
#include "firmware/utf8_text.h"
#include "update/exit_codes.h"

namespace ombrix::cli {
namespace {

// Every text goes out as UTF-8: a name from outside with bad bytes is shown with them replaced.
// False when the stream did not take all of it (errno says why).
bool Write(std::FILE* stream, std::string_view text, bool endLine) {
  const std::string valid = ValidUtf8(text);
  bool whole = std::fwrite(valid.data(), 1, valid.size(), stream) == valid.size();
  if (endLine && (text.empty() || text.back() != '\n')) whole = std::fputc('\n', stream) != EOF && whole;
  return std::fflush(stream) == 0 && whole;
}

}  // namespace

bool Console::StdoutIsTerminal() { return ombrix::cli::StdoutIsTerminal(); }
bool Console::StdinIsTerminal() { return ombrix::cli::StdinIsTerminal(); }

void Console::KeepStdoutForDocument() {
  std::lock_guard lock(m_mutex);
  EndBarLocked();
  m_documentOnly = true;
}

void Console::Document(std::string_view json) {
  std::lock_guard lock(m_mutex);
  WriteLocked(Stream::Document, json);
}

std::optional<std::string> Console::DocumentFailure() const {
  std::lock_guard lock(m_mutex);
  return m_documentFailure;
}

void Console::Out(std::string_view text) {
  std::lock_guard lock(m_mutex);
  WriteLocked(Stream::Out, text);
}

void Console::Err(std::string_view text) {
  std::lock_guard lock(m_mutex);
  WriteLocked(Stream::Err, text);
}

void Console::WriteLocked(Stream stream, std::string_view text) {
  if (m_held) {
    m_heldLines.emplace_back(stream, text);
    return;
  }
  // The JSON document never carries the bar's redrawing; it goes elsewhere, or the bar is off.
  const bool barBelow = m_barOpen && m_clearBarBeforeLines && stream != Stream::Document;
  if (barBelow) ClearBarLocked();
  else EndBarLocked();
  errno = 0;
  const bool written = Write(stream == Stream::Err ? m_err : stream == Stream::Document ? m_out : PersonOut(), text, true);
  if (stream == Stream::Document && !written && !m_documentFailure)
    m_documentFailure = errno != 0 ? std::strerror(errno) : _("the stream did not take it");
  if (barBelow) {
    Write(PersonOut(), m_barText, false);
    m_barOpen = true;
  }
}

void Console::ClearBarBeforeLines() {
  std::lock_guard lock(m_mutex);
  m_clearBarBeforeLines = true;
}

void Console::ClearBar() {
  std::lock_guard lock(m_mutex);
  ClearBarLocked();
}

void Console::ClearBarLocked() {
  if (!m_barOpen) return;
  // To the line's start, and the whole line erased (ECMA-48 EL 2).
  Write(PersonOut(), "\r\x1b[2K", false);
  m_barOpen = false;
}

bool Console::Ask(std::string_view text, std::string& answer, bool toStderr) {
  std::lock_guard lock(m_mutex);
  if (m_held) return false;
  EndBarLocked();
  Write(toStderr ? m_err : PersonOut(), text, false);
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
  Write(PersonOut(), text, false);
  m_barOpen = true;
  m_barLength = columns;
  m_barText = "\r" + fitted;
}

void Console::ReplayInto(Console& to) {
  std::vector<std::pair<Stream, std::string>> lines;
  {
    std::lock_guard lock(m_mutex);
    lines.swap(m_heldLines);
  }
  for (const auto& [stream, text] : lines) {
    std::lock_guard lock(to.m_mutex);
    to.WriteLocked(stream, text);
  }
}

std::optional<std::size_t> Console::Columns() const {
  if (PersonOut() != stdout) return std::nullopt;
  return TerminalColumns();
}

int ExitCodeAfterDocuments(const Console& console, int code) {
  return console.DocumentFailure() ? kExitUnexpected : code;
}

void Console::EndBarLocked() {
  if (!m_barOpen) return;
  Write(PersonOut(), "\n", false);
  m_barOpen = false;
}

}  // namespace ombrix::cli
