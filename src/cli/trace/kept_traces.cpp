// The kept traces: their names, the bounds, the lines after a failure.
#include "cli/trace/kept_traces.h"

#include <algorithm>
#include <cstdio>

#include "cli/files/file_identity.h"
#include "cli/terminal/utf8_path.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

// Names, opens, fills and bounds the trace a run keeps of itself. BeginIn tries names until the
// folder creates one, and the trace then owns both the folder and the file. WriteLine counts
// accepted bytes against the bound for one trace and takes nothing more once a line is refused.
// Finish closes the file before it lists the folder, and TracesToPrune decides from names and
// sizes alone what goes. KeptTraceAdvice turns the outcome, a cut included, into the line for the
// user.
constexpr std::string_view kPrefix = "trace-";
constexpr std::string_view kSuffix = ".jsonl";
// Names tried before a run gives up keeping: another run of this process's number in the same
// millisecond is all that can take one.
constexpr unsigned kNameTries = 8;

// Folds only `a`, and only its ASCII letters, so `b` must already be lowercase: "OFF" matches
// "off". Texts of different lengths are never equal.
bool Lowercase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == y; });
}

}  // namespace

bool KeepingAllowed(const char* value) {
  // An unset variable keeps traces, and so does a value that is not in the list below, the empty
  // one included.
  if (value == nullptr) return true;
  for (const std::string_view off : {"0", "no", "off", "false"})
    if (Lowercase(value, off)) return false;
  return true;
}

std::string KeptTraceName(std::chrono::system_clock::time_point when, std::uint64_t process, unsigned attempt) {
  using namespace std::chrono;
  const auto millis = floor<milliseconds>(when);
  // Rounding down to the day leaves a time of day from 0 up to 24 hours. The fields made from it
  // are zero-padded, and their fixed width is what lets names sort by time as plain text.
  const auto day = floor<days>(millis);
  const year_month_day date{day};
  const hh_mm_ss time{millis - day};
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d.%03dZ-%llu", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()), static_cast<unsigned long long>(process));
  // Appended piece by piece: `"-" + std::to_string(...)` sets off a false -Wrestrict in GCC 12
  // at -O3.
  std::string name(kPrefix);
  name += text;
  if (attempt > 0) {
    name += '-';
    name += std::to_string(attempt);
  }
  name += kSuffix;
  return name;
}

bool IsKeptTraceName(std::string_view name) {
  // The length check refuses "trace-.jsonl", which is prefix and suffix with nothing between them.
  return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix) &&
         name[kPrefix.size()] >= '0' && name[kPrefix.size()] <= '9';
}

std::vector<std::string> TracesToPrune(std::vector<KeptEntry> entries, const KeepBounds& bounds, std::string_view own) {
  std::erase_if(entries, [](const KeptEntry& entry) { return !IsKeptTraceName(entry.name); });
  // Newest first; the run's own counts first, wherever its name sorts.
  std::ranges::sort(entries, [&](const KeptEntry& a, const KeptEntry& b) {
    if ((a.name == own) != (b.name == own)) return a.name == own;
    return a.name > b.name;
  });
  std::vector<std::string> pruned;
  std::size_t count = 0;
  std::uint64_t bytes = 0;
  bool full = false;
  for (const KeptEntry& entry : entries) {
    if (entry.name != own) {
      // Once one trace does not fit, the older ones go too, however small: with 100 bytes allowed
      // and 60 held by the run's own, a trace of 50 exceeds the 40 left, and a 10-byte one after
      // it is pruned as well. The min keeps the unsigned subtraction from wrapping when the run's
      // own trace is already larger than the bound.
      full = full || count + 1 > bounds.traces || entry.bytes > bounds.bytes - std::min(bytes, bounds.bytes);
      if (full) {
        pruned.push_back(entry.name);
        continue;
      }
    }
    ++count;
    bytes += entry.bytes;
  }
  std::ranges::reverse(pruned);  // oldest first
  return pruned;
}

KeptTrace::Start KeptTrace::Begin(const KeepBounds& bounds) { return BeginIn(OpenKeptFolder(), bounds); }

KeptTrace::Start KeptTrace::BeginIn(KeptFolderOpening opening, const KeepBounds& bounds) {
  Start start;
  if (!opening.folder) {
    start.why = opening.why;
    return start;
  }
  const auto now = std::chrono::system_clock::now();
  std::string why;
  // The moment stays the same and only the attempt number changes the name. Any failure leads to
  // the next try, and the last one's reason is reported.
  for (unsigned attempt = 0; attempt < kNameTries; ++attempt) {
    std::string name = KeptTraceName(now, ProcessNumber(), attempt);
    if (std::unique_ptr<KeptFile> file = opening.folder->Create(name, why)) {
      start.trace.reset(new KeptTrace(std::move(opening.folder), std::move(file), std::move(name), bounds));
      return start;
    }
  }
  start.why = FormatText(_("%s cannot be written: %s"), ShownPath(opening.path).c_str(), why.c_str());
  return start;
}

std::filesystem::path KeptTrace::PathFromName() const { return PathFromUtf8(m_name); }

bool KeptTrace::WriteLine(std::string_view line) {
  if (!m_file || !m_cutWhy.empty()) return false;
  // m_written never exceeds traceBytes, so the subtraction cannot wrap; a line that fits exactly
  // is still taken.
  if (line.size() > m_bounds.traceBytes - m_written) {
    m_cutWhy = FormatText(_("it reached the %llu MiB a kept trace may take"),
                          static_cast<unsigned long long>(m_bounds.traceBytes >> 20));
    return false;
  }
  if (!m_file->Write(line)) {
    m_cutWhy = _("the system did not take all of it");
    return false;
  }
  m_written += line.size();
  return true;
}

void KeptTrace::Finish(const std::filesystem::path& spared) {
  m_file.reset();
  const FileIdentity sparedFile = IdentifyFile(spared);
  for (const std::string& name : TracesToPrune(m_folder->List(), m_bounds, m_name)) {
    // The match is by file, not by name, as `spared` may reach it by another path. Remove's result
    // is ignored: a trace another run still writes is left for a later pruning.
    if (!spared.empty() && SameFile(IdentifyFile(m_folder->Path() / PathFromUtf8(name)), sparedFile)) continue;
    m_folder->Remove(name);
  }
}

std::string KeptTraceAdvice(const KeptTrace::Start& start) {
  if (!start.trace)
    return FormatText(_("ombrix-update: no trace of this run could be kept (%s): to record one, run the command "
                        "again with --trace FILE."),
                      start.why.c_str());
  // Path() needs a trace, so the null case has to return first.
  const std::string path = ShownPath(start.trace->Path());
  if (!start.trace->CutWhy().empty())
    return FormatText(_("ombrix-update: the trace of this run is kept in %s, cut short (%s): send this file with "
                        "your report (it holds the image's bytes and the controller's answers); to record all of "
                        "it, run the command again with --trace FILE."),
                      path.c_str(), start.trace->CutWhy().c_str());
  return FormatText(_("ombrix-update: the trace of this run is kept in %s: send this file with your report (it "
                      "holds the image's bytes and the controller's answers); ombrix-update --replay FILE followed "
                      "by the same command replays the run."),
                    path.c_str());
}

}  // namespace ombrix::cli
