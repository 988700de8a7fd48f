#pragma once
// The traces ombrix-update keeps of its last runs by itself, so that a failure that nobody
// expected is still on record: one file per run in the user's cache folder
// (kept_trace_folder.h), bounded in number and in bytes, the oldest removed first. Keeping one
// never fails a run and never changes its exit code: what cannot be kept is said in one line,
// after a failure, where the trace's place would have been told.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/trace/kept_trace_folder.h"
#include "trace/trace_writer.h"

namespace ombrix::cli {

struct KeepBounds {
  std::size_t traces = 10;                  // the runs kept, this one's included
  std::uint64_t bytes = 100ull << 20;       // all of them together
  // One trace: a station runs for hours, so its trace is kept up to here and then cut, a whole
  // line at a time (a full rewrite of a 256 KiB image takes about 4 MB).
  std::uint64_t traceBytes = 64ull << 20;
};
inline constexpr KeepBounds kKeepBounds{};

// The variable that turns keeping off: 0 (or no, off, false, in any case).
inline constexpr const char* kKeepVariable = "OMBRIX_KEEP_TRACE";
bool KeepingAllowed(const char* value);

// A kept trace's name: the moment its run began in UTC, then the process, and `attempt` when
// above 0: trace-20270103T215916.123Z-4242.jsonl. Names sort as the runs began.
std::string KeptTraceName(std::chrono::system_clock::time_point when, std::uint64_t process, unsigned attempt = 0);
// Whether a file of the folder has a kept trace's name; pruning looks at no other file.
bool IsKeptTraceName(std::string_view name);

// What pruning removes, oldest first: every kept trace beyond the newest `bounds.traces`, or
// beyond the newest that hold `bounds.bytes` together. `own` (the run's own) stays and counts.
std::vector<std::string> TracesToPrune(std::vector<KeptEntry> entries, const KeepBounds& bounds, std::string_view own);

// This run's kept trace, written as the lines come: a line that would take it past
// `traceBytes`, or that the system does not take whole, ends it there.
class KeptTrace final : public trace::LineOutput {
 public:
  struct Start {
    std::unique_ptr<KeptTrace> trace;  // null when none can be kept
    std::string why;                   // then why, in the user's language
  };
  // In the user's cache folder.
  static Start Begin(const KeepBounds& bounds = kKeepBounds);
  // In `opening`'s folder (tests give one of their own).
  static Start BeginIn(KeptFolderOpening opening, const KeepBounds& bounds);

  bool WriteLine(std::string_view line) override;
  std::filesystem::path Path() const { return m_folder->Path() / PathFromName(); }
  std::uint64_t Bytes() const { return m_written; }
  // Why it ends before the run did (the bound, the system's words), in the user's language;
  // empty while it is whole.
  const std::string& CutWhy() const { return m_cutWhy; }
  // Closes the file, then removes the oldest traces beyond the bounds, never `spared` (the
  // trace --trace writes, wherever it is).
  void Finish(const std::filesystem::path& spared = {});

 private:
  KeptTrace(std::unique_ptr<KeptFolder> folder, std::unique_ptr<KeptFile> file, std::string name, const KeepBounds& bounds)
      : m_folder(std::move(folder)), m_file(std::move(file)), m_name(std::move(name)), m_bounds(bounds) {}
  std::filesystem::path PathFromName() const;

  std::unique_ptr<KeptFolder> m_folder;
  std::unique_ptr<KeptFile> m_file;
  std::string m_name;
  KeepBounds m_bounds;
  std::uint64_t m_written = 0;
  std::string m_cutWhy;
};

// The line said after a run that did not succeed: where its trace is kept and what to do with
// it, or why none could be kept.
std::string KeptTraceAdvice(const KeptTrace::Start& start);

}  // namespace ombrix::cli
