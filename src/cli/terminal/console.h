#pragma once
// The terminal, shared by the interface thread and the worker: whole lines to stdout or
// stderr, and one progress bar line that is redrawn in place and ended before anything else
// is written. Thread-safe; every write is flushed at once, and is valid UTF-8 (ValidUtf8).
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrix::cli {

class Console {
 public:
  Console() = default;
  // Lines to other streams than stdout and stderr (the benchmark's go nowhere).
  Console(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}
  // Holds every line in memory instead of writing it, until ReplayInto: for work done at once
  // whose lines must come out one piece after the other. Asks nothing (Ask answers false).
  struct Held {};
  explicit Console(Held) : m_out(nullptr), m_err(nullptr), m_held(true) {}

  // Writes what a held console holds, in order, to the same streams of `to`, and forgets it.
  void ReplayInto(Console& to);

  // Whether stdout / stdin are terminals (decides the bar and the prompt).
  static bool StdoutIsTerminal();
  static bool StdinIsTerminal();

  // From now on stdout carries the one JSON document alone (--json): Out, the bar and a prompt
  // go to stderr, where every line for a person then belongs.
  void KeepStdoutForDocument();
  // The JSON document: to stdout as it stands, plus a line feed.
  void Document(std::string_view json);
  // Why a document (this one or one before) could not be written in full, in the system's
  // words; nullopt while every one was. stdout then no longer carries whole documents.
  std::optional<std::string> DocumentFailure() const;

  // `text` as it stands to stdout (stderr once stdout is kept for a document), plus a line
  // feed when it does not end with one.
  void Out(std::string_view text);
  // The same to stderr.
  void Err(std::string_view text);
  // Writes `text` to stdout without a line feed (a prompt), then reads one line from stdin.
  // False at end of input or on a read error. Waits for the user without a bound, as a
  // modal box does.
  // `toStderr`: the prompt goes to stderr (when stdout carries JSON).
  bool Ask(std::string_view text, std::string& answer, bool toStderr = false);
  // Redraws the bar line: carriage return, `line` (cut to the terminal's width), left open.
  void Bar(std::string_view line);
  // From now on a line written while the bar line is open takes the bar's place instead of
  // ending it: the bar line is cleared, the line written, and the bar drawn again below it
  // (a status line under a list of events, as the station draws it). Without it, the bar line
  // is ended and stays above what follows (the last state of one update's progress).
  void ClearBarBeforeLines();
  // Clears the bar line, if one is open, and leaves the cursor at its start: nothing of it stays.
  void ClearBar();
  // The width of the terminal on stdout, asked anew each time (the window may have changed);
  // nullopt when stdout is no terminal, its width is unknown, or the lines go to other streams.
  std::optional<std::size_t> Columns() const;

 private:
  enum class Stream { Out, Err, Document };
  void WriteLocked(Stream stream, std::string_view text);
  void EndBarLocked();
  void ClearBarLocked();
  // Where the lines for a person go that would go to stdout.
  std::FILE* PersonOut() const { return m_documentOnly ? m_err : m_out; }
  std::FILE* m_out = stdout;
  std::FILE* m_err = stderr;
  mutable std::mutex m_mutex;
  bool m_barOpen = false;
  std::size_t m_barLength = 0;
  bool m_clearBarBeforeLines = false;
  std::string m_barText;  // the bar line as last drawn, fitted
  bool m_held = false;
  std::atomic<bool> m_documentOnly = false;  // also read by Columns, outside the lock
  std::vector<std::pair<Stream, std::string>> m_heldLines;
  std::optional<std::string> m_documentFailure;
};

// The exit code of a command that ended with `code`: kExitUnexpected once a JSON document could
// not be written whole (under --json the document is the result, so the run did not succeed
// whatever the command did), else `code`.
int ExitCodeAfterDocuments(const Console& console, int code);

}  // namespace ombrix::cli
