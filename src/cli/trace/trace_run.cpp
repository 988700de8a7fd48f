// --trace and --replay around one command.
#include "cli/trace/trace_run.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "cli/commands/exit_codes.h"
#include "cli/terminal/last_words.h"
#include "cli/trace/kept_traces.h"
#include "cli/trace/trace_header.h"
#include "cli/trace/trace_problem_text.h"
#include "cli/trace/traced_sources.h"
#include "cli/translation/translate.h"
#include "cli/terminal/utf8_path.h"
#include "trace/trace_reader.h"

namespace ombrix::cli {
namespace {

std::string PathText(const std::filesystem::path& path) { return ShownPath(path); }

// The trace file, closed to every line after the outcome written as the program is ended at
// once: the threads still at work until the process ends may not write past its end.
class SealableLines final : public trace::LineOutput {
 public:
  explicit SealableLines(trace::LineOutput& file) : m_file(file) {}
  bool WriteLine(std::string_view line) override {
    const std::lock_guard lock(m_mutex);
    return m_sealed || m_file.WriteLine(line);
  }
  void Seal() {
    const std::lock_guard lock(m_mutex);
    m_sealed = true;
  }

 private:
  trace::LineOutput& m_file;
  std::mutex m_mutex;
  bool m_sealed = false;
};

// The trace's lines to the file --trace names and to the kept trace, each as long as it takes
// them: one that fails is written no further (a trace with a hole in it would replay as
// something that never ran), and the other goes on.
class TraceCopies final : public trace::LineOutput {
 public:
  TraceCopies(trace::LineOutput* given, trace::LineOutput* kept) : m_given(given), m_kept(kept) {}
  bool WriteLine(std::string_view line) override {
    if (m_given != nullptr && !m_givenFailed) m_givenFailed = !m_given->WriteLine(line);
    if (m_kept != nullptr && !m_keptFailed) m_keptFailed = !m_kept->WriteLine(line);
    return (m_given != nullptr && !m_givenFailed) || (m_kept != nullptr && !m_keptFailed);
  }
  // Whether the file --trace names missed a line (asked also while other threads write).
  bool GivenFailed() const { return m_givenFailed; }

 private:
  trace::LineOutput* m_given;
  trace::LineOutput* m_kept;
  std::atomic<bool> m_givenFailed = false;
  std::atomic<bool> m_keptFailed = false;
};

// A run whose trace is worth sending: neither a success nor a question answered no.
bool RunFailed(int exitCode) { return exitCode != kExitSuccess && exitCode != kExitCancelled; }

}  // namespace

std::vector<std::string> DivergenceLines(const trace::Divergence& divergence) {
  std::vector<std::string> lines;
  lines.push_back(FormatText(_("ombrix-update: the replay left the trace at event %llu:"),
                             static_cast<unsigned long long>(divergence.event)));
  lines.push_back(FormatText(_("  recorded: %s"), divergence.recorded ? trace::DescribeCall(*divergence.recorded).c_str()
                                                                      : _("(the trace ends here)")));
  lines.push_back(FormatText(_("  this run: %s"), divergence.actual ? trace::DescribeCall(*divergence.actual).c_str()
                                                                    : _("(the run ended here)")));
  const std::vector<std::uint8_t> none;
  const std::vector<std::uint8_t>& left = divergence.recorded ? divergence.recorded->report : none;
  const std::vector<std::uint8_t>& right = divergence.actual ? divergence.actual->report : none;
  if (!left.empty() || !right.empty()) {
    lines.push_back(_("  recorded report                                     |  this run's report"));
    for (const std::string& row : trace::SideBySide(left, right)) lines.push_back("  " + row);
  }
  return lines;
}

int RunTraced(Console& console, const TraceOptions& options, std::unique_ptr<DeviceSource> source,
              const std::function<int(DeviceSource&)>& command) {
  std::optional<trace::ReplayScript> script;
  std::optional<ReplaySource> replay;
  std::optional<trace::TraceImage> recordedImage;
  if (!options.replay.empty()) {
    trace::TraceReadResult read = trace::ReadTraceFile(options.replay);
    if (!read.trace) {
      if (read.line == 0)
        console.Err(FormatText(_("ombrix-update: %s: %s"), PathText(options.replay).c_str(),
                               TraceProblemText(read.problem).c_str()));
      else
        console.Err(FormatText(_("ombrix-update: %s: line %zu: %s"), PathText(options.replay).c_str(), read.line,
                               TraceProblemText(read.problem).c_str()));
      return kExitUsage;
    }
    const std::size_t lines = read.trace->events.size() + 1;
    if (read.cut)
      console.Err(FormatText(_("ombrix-update: %s: the trace was cut short in line %zu (at byte %llu): the replay "
                               "follows its %zu whole lines"),
                             PathText(options.replay).c_str(), read.cut->line,
                             static_cast<unsigned long long>(read.cut->offset), lines));
    else if (const auto& events = read.trace->events; events.empty() || events.back().kind != trace::EventKind::Outcome)
      console.Err(FormatText(_("ombrix-update: %s: the trace ends after line %zu without the run's outcome: it was "
                               "cut there"),
                             PathText(options.replay).c_str(), lines));
    recordedImage = read.trace->header.image;
    script.emplace(std::move(read.trace->events),
                   trace::ReplayRules{.walksStopEarly = read.trace->header.program == trace::kPageProgram});
    replay.emplace(*script);
  }
  DeviceSource& controllers = replay ? static_cast<DeviceSource&>(*replay) : *source;

  std::unique_ptr<trace::TraceFile> file;
  std::optional<KeptTrace::Start> kept;
  std::optional<TraceCopies> copies;
  std::optional<SealableLines> lines;
  std::optional<trace::TraceWriter> writer;
  std::optional<TracedSource> traced;
  if (!options.trace.empty()) {
    // The file rule (cli/files/run_files.h) has made sure it is none of the run's other files.
    errno = 0;
    file = trace::TraceFile::Create(options.trace);
    if (!file) {
      const std::string why = errno != 0 ? std::strerror(errno) : _("it cannot be created");
      console.Err(FormatText(_("ombrix-update: cannot create the trace %s: %s"), PathText(options.trace).c_str(),
                             why.c_str()));
      return kExitUsage;
    }
  }
  // Kept once the file --trace names is there: created new, it is never that file.
  if (options.keep) kept = KeptTrace::Begin();
  KeptTrace* keptTrace = kept ? kept->trace.get() : nullptr;
  // Made now: the interrupt that ends a single update at once can only write it.
  if (kept) SetLineAtInterrupt(KeptTraceAdvice(*kept));
  if (file || keptTrace) {
    copies.emplace(file.get(), keptTrace);
    lines.emplace(*copies);
    writer.emplace(*lines, MakeTraceHeader(options.arguments, options.image));
    traced.emplace(controllers, *writer);
  }

  // The outcome, and a word when the trace could not be written whole: after the command, or
  // when the command ends the program at once.
  const auto endTrace = [&](int exitCode) {
    trace::TraceEvent outcome = trace::EventOf(trace::EventKind::Outcome);
    outcome.exitCode = exitCode;
    outcome.word = ExitCodeWord(exitCode);
    // The reports of the updates that ran, as the page's last line gives its one.
    trace::TraceTap::KeptReports updates = traced->Tap().TakeReports();
    if (updates.reports.size() == 1 && updates.leftOut == 0)
      outcome.updateReport = std::move(updates.reports.front());
    else
      outcome.updateReports = std::move(updates.reports);
    outcome.reportsLeftOut = updates.leftOut;
    traced->Tap().Note(std::move(outcome));
    if (copies->GivenFailed())
      console.Err(FormatText(_("ombrix-update: the trace %s could not be written in full"), PathText(options.trace).c_str()));
  };
  int code = 0;
  {
    std::optional<LastWords> lastWords;
    if (traced)
      lastWords.emplace([&](int exitCode) {
        endTrace(exitCode);
        lines->Seal();
        if (kept && RunFailed(exitCode)) console.Err(KeptTraceAdvice(*kept));
      });
    code = command(traced ? static_cast<DeviceSource&>(*traced) : controllers);
  }
  if (traced) endTrace(ExitCodeAfterDocuments(console, code));
  if (kept) {
    SetLineAtInterrupt({});
    if (keptTrace) keptTrace->Finish(options.trace);
    if (RunFailed(ExitCodeAfterDocuments(console, code))) console.Err(KeptTraceAdvice(*kept));
  }
  if (script) {
    script->Finish();
    if (const std::optional<trace::Divergence> divergence = script->Diverged()) {
      for (const std::string& line : DivergenceLines(*divergence)) console.Err(line);
      return kExitReplayDiverged;
    }
    // Every call was the recorded one, but a run that compares on the host (check) sends no
    // image byte: another image is told here, not passed as the recording's end.
    if (recordedImage && !options.image.empty()) {
      const std::optional<trace::TraceImage> given = DescribeImage(options.image);
      if (!given || given->sha256 != recordedImage->sha256) {
        console.Err(FormatText(_("ombrix-update: %s is not the image the trace recorded (SHA-256 %s)"),
                               PathText(options.image).c_str(), recordedImage->sha256.c_str()));
        return kExitReplayDiverged;
      }
    }
  }
  return code;
}

}  // namespace ombrix::cli
