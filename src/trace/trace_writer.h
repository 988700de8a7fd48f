#pragma once
// Writes a trace as it grows: the first line, then one line per event, each handed whole to its
// output, which puts it out with one write and flushes it, so a program that crashes or is
// killed still leaves every line up to that moment. Thread-safe: updates running at once on
// several threads number their events in one order.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "trace/trace_event.h"
#include "trace/trace_reader.h"

namespace ombrix::trace {

// Where the lines go. Each call gets one whole line, its newline included.
class LineOutput {
 public:
  virtual ~LineOutput() = default;
  // False when the line could not be put out in full.
  virtual bool WriteLine(std::string_view line) = 0;
};

// A file, created (or emptied) when opened and closed when destroyed. Each line goes to the
// system with one write and is flushed from our buffer at once.
class TraceFile final : public LineOutput {
 public:
  // nullptr when the file cannot be created.
  static std::unique_ptr<TraceFile> Create(const std::filesystem::path& path);
  bool WriteLine(std::string_view line) override;

 private:
  TraceFile() = default;
  std::vector<char> m_buffer;  // larger than any line, so a line leaves it in one write
  std::ofstream m_file;
};

// Lines kept in memory: the page's trace, and the tests'. Bounded, by default as a reader is
// (kLargestTrace): a line that would take the text past `bound` is refused, so the trace ends
// there (cut, as a crash cuts a file) and memory does not grow without end.
class MemoryLines final : public LineOutput {
 public:
  explicit MemoryLines(std::uint64_t bound = kLargestTrace) : m_bound(bound) {}
  bool WriteLine(std::string_view line) override;
  std::string Text() const;
  // The text, leaving none behind (the page hands a long trace on without a copy).
  std::string TakeText();

 private:
  const std::uint64_t m_bound;
  mutable std::mutex m_mutex;
  std::string m_text;
};

class TraceWriter {
 public:
  // Writes the first line at once.
  TraceWriter(LineOutput& output, const TraceHeader& header);
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Numbers the event (from 1) and writes its line. `event.number` is ignored.
  void Record(TraceEvent event);
  // Events written so far.
  std::uint64_t Count() const;
  // True once a line could not be written (the disk full, the file gone): the trace is cut
  // there, and the program should say so rather than hand it out as whole.
  bool Failed() const;

 private:
  LineOutput& m_output;
  mutable std::mutex m_mutex;
  std::uint64_t m_count = 0;
  bool m_failed = false;
};

}  // namespace ombrix::trace
