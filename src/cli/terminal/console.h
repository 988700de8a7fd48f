#pragma once
// The terminal, shared by the interface thread and the worker: whole lines to stdout or
// stderr, and one progress bar line that is redrawn in place and ended before anything else
// is written. Thread-safe; every write is flushed at once.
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

  // `text` as it stands to stdout, plus a line feed when it does not end with one.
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
  // The width of the terminal on stdout, asked anew each time (the window may have changed);
  // nullopt when stdout is no terminal, its width is unknown, or the lines go to other streams.
  std::optional<std::size_t> Columns() const;

 private:
  void EndBarLocked();
  std::FILE* m_out = stdout;
  std::FILE* m_err = stderr;
  std::mutex m_mutex;
  bool m_barOpen = false;
  std::size_t m_barLength = 0;
  bool m_held = false;
  std::vector<std::pair<bool, std::string>> m_heldLines;  // (to stderr, text)
};

}  // namespace ombrix::cli
