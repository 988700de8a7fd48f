// The progress of several updates at once: one slot per worker, drawn by a thread of its own.
#include "cli/progress/several_update_lines.h"

#include <algorithm>
#include <utility>

#include "cli/progress/line_text.h"
#include "cli/progress/line_tracker.h"
#include "cli/terminal/line_fit.h"
#include "device/command_texts.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

constexpr std::chrono::milliseconds kDrawInterval{100};
constexpr std::uint32_t kNoBlock = 0;  // blocks are numbered from 1 on the line
// The lines of later steps kept for the drawing thread: far more than begin in one round.
constexpr std::uint32_t kKeptSteps = 8;

// A ProgressView in atomics: the worker stores, the drawing thread loads. Fields may be seen a
// round apart from each other; the next round draws them together.
class SharedView {
 public:
  void Store(const ProgressView& view) {
    m_phase.store(static_cast<int>(view.phase), std::memory_order_relaxed);
    m_notAnswering.store(view.notAnswering, std::memory_order_relaxed);
    m_block.store(view.block.value_or(kNoBlock), std::memory_order_relaxed);
    m_blocks.store(view.blocks, std::memory_order_relaxed);
    m_attempt.store(view.attempt, std::memory_order_relaxed);
    m_tries.store(view.tries, std::memory_order_relaxed);
    m_probes.store(view.probes, std::memory_order_relaxed);
    m_doNotUnplug.store(view.doNotUnplug, std::memory_order_relaxed);
    m_speed.store(view.bytesPerSecond.value_or(-1.0), std::memory_order_relaxed);
    m_leftMs.store(view.timeLeft ? view.timeLeft->count() : -1, std::memory_order_relaxed);
    m_percent.store(std::clamp(view.percent, 0, 100), std::memory_order_release);
  }
  ProgressView Load() const {
    ProgressView view;
    view.percent = m_percent.load(std::memory_order_acquire);
    view.phase = static_cast<UpdatePhase>(m_phase.load(std::memory_order_relaxed));
    view.notAnswering = m_notAnswering.load(std::memory_order_relaxed);
    if (const std::uint32_t block = m_block.load(std::memory_order_relaxed); block != kNoBlock) view.block = block;
    view.blocks = m_blocks.load(std::memory_order_relaxed);
    view.attempt = m_attempt.load(std::memory_order_relaxed);
    view.tries = m_tries.load(std::memory_order_relaxed);
    view.probes = m_probes.load(std::memory_order_relaxed);
    view.doNotUnplug = m_doNotUnplug.load(std::memory_order_relaxed);
    if (const double speed = m_speed.load(std::memory_order_relaxed); speed >= 0) view.bytesPerSecond = speed;
    if (const auto left = m_leftMs.load(std::memory_order_relaxed); left >= 0)
      view.timeLeft = std::chrono::milliseconds{left};
    return view;
  }

 private:
  std::atomic<int> m_percent{-1};  // -1: never stored
  std::atomic<int> m_phase{static_cast<int>(UpdatePhase::Comparing)};
  std::atomic<bool> m_notAnswering{false};
  std::atomic<std::uint32_t> m_block{kNoBlock};
  std::atomic<std::uint32_t> m_blocks{0};
  std::atomic<int> m_attempt{0};
  std::atomic<int> m_tries{0};
  std::atomic<int> m_probes{0};
  std::atomic<bool> m_doNotUnplug{false};
  std::atomic<double> m_speed{-1.0};
  std::atomic<std::chrono::milliseconds::rep> m_leftMs{-1};
};

}  // namespace

// One worker's progress, followed by its own tracker on the worker's thread; what the line
// shows is published in atomics for the drawing thread.
class ParallelProgress::Slot final : public ProgressSink, public DeviceNotices {
 public:
  Slot(std::string where, Clock& clock) : location(std::move(where)), m_tracker(clock) {}

  // --- the worker's side
  void Begin() { m_tracker.Begin(); }
  void SetProgress(int position, const ProgressDetail& detail) override {
    const bool lineDue = m_tracker.SetProgress(position, detail);
    const int percent = std::clamp(position, 0, 100);
    // Each percent keeps its own line, so none is lost between two drawing rounds.
    if (lineDue) m_lineAt[static_cast<std::size_t>(percent)].Store(m_tracker.View());
    m_rewritten.store(m_tracker.BlocksRewritten(), std::memory_order_relaxed);
    Publish(false);
    m_position.store(percent, std::memory_order_release);
  }
  void OnProgress(const ProgressEvent& event) override {
    const bool lineDue = m_tracker.OnProgress(event);
    if (m_tracker.Ended()) {
      m_final = m_tracker.Final();  // read by the drawing thread only after the release below
      m_ended.store(true, std::memory_order_release);
      return;
    }
    Publish(lineDue);
  }
  void OnNoAnswer(const ExchangeNotice& notice) override { Publish(m_tracker.OnNoAnswer(notice)); }
  void OnAnswered(const ExchangeNotice&) override { Publish(m_tracker.OnAnswered()); }
  // Kept for the drawing thread, which takes them in the order they came. The lock is held
  // only to append or to take the list, never while anything is written.
  void OnCommandFailed(const CommandFailure& failure) override {
    std::lock_guard lock(m_notesMutex);
    m_notes.emplace_back(CommandFailureText(failure.command));
  }

  // --- the drawing thread's side
  // Nothing to show yet but "waiting": the worker has not begun comparing.
  bool Waiting() const { return !m_published.load(std::memory_order_acquire); }
  int Position() const { return m_position.load(std::memory_order_acquire); }
  ProgressView Current() const { return m_current.Load(); }
  ProgressView LineAt(int percent) const { return m_lineAt[static_cast<std::size_t>(percent)].Load(); }
  std::uint32_t Steps() const { return m_steps.load(std::memory_order_acquire); }
  // The view as step number `step` (from 0) began; one of the last kKeptSteps only.
  ProgressView StepLine(std::uint32_t step) const { return m_stepLines[step % kKeptSteps].Load(); }
  std::optional<std::string> Final() const {
    return m_ended.load(std::memory_order_acquire) ? std::optional<std::string>(m_final) : std::nullopt;
  }
  std::uint32_t Rewritten() const { return m_rewritten.load(std::memory_order_relaxed); }
  // The failed commands' texts not taken yet.
  std::vector<std::string> TakeNotes() {
    std::lock_guard lock(m_notesMutex);
    return std::exchange(m_notes, {});
  }

  const std::string location;
  std::string skipped;         // not updated, and why; set before the drawing starts
  int nextPercent = 0;         // the first percentage not written yet (plain lines)
  std::uint32_t stepsShown = 0;
  bool finalShown = false;

 private:
  // The view to draw and, when a later step (or an unanswered request) is due, its plain line
  // as it is now: the next report may change the view before the drawing thread comes by.
  void Publish(bool lineDue) {
    m_current.Store(m_tracker.View());
    m_published.store(true, std::memory_order_release);
    if (!lineDue) return;
    const std::uint32_t step = m_steps.load(std::memory_order_relaxed);  // this thread alone writes it
    m_stepLines[step % kKeptSteps].Store(m_tracker.View());
    m_steps.store(step + 1, std::memory_order_release);
  }

  ProgressTracker m_tracker;  // the worker's own
  SharedView m_current;
  std::array<SharedView, 101> m_lineAt;
  std::array<SharedView, kKeptSteps> m_stepLines;
  std::atomic<bool> m_published{false};
  std::atomic<int> m_position{-1};
  std::atomic<std::uint32_t> m_steps{0};
  std::atomic<std::uint32_t> m_rewritten{0};
  std::string m_final;
  std::atomic<bool> m_ended{false};
  std::mutex m_notesMutex;
  std::vector<std::string> m_notes;
};

ParallelProgress::ParallelProgress(Console& console, Clock& clock, const std::vector<std::string>& locations,
                                   ProgressMode mode)
    : m_console(console), m_mode(mode), m_terminal(mode == ProgressMode::Bar) {
  for (const std::string& location : locations) {
    m_slots.push_back(std::make_unique<Slot>(location, clock));
    m_locationWidth = std::max(m_locationWidth, location.size());
  }
}

ParallelProgress::~ParallelProgress() { Stop(); }

ProgressSink& ParallelProgress::Sink(std::size_t index) { return *m_slots.at(index); }

DeviceNotices& ParallelProgress::Notices(std::size_t index) { return *m_slots.at(index); }

void ParallelProgress::Begin(std::size_t index) { m_slots.at(index)->Begin(); }

std::uint32_t ParallelProgress::BlocksRewritten(std::size_t index) const { return m_slots.at(index)->Rewritten(); }

void ParallelProgress::Skip(std::size_t index, std::string note) { m_slots.at(index)->skipped = std::move(note); }

void ParallelProgress::Start() {
  if (m_drawer.joinable() || m_mode == ProgressMode::Quiet) return;
  m_drawer = std::jthread([this](std::stop_token stop) {
    std::unique_lock lock(m_wakeMutex);
    // The last round begins after Stop was asked for, so it sees every report made before,
    // however soon after Start that was.
    for (;;) {
      const bool stopping = stop.stop_requested();
      if (!stopping) m_wake.wait_for(lock, stop, kDrawInterval, [] { return false; });
      Draw();
      if (stopping) break;
    }
  });
}

void ParallelProgress::Stop() {
  if (!m_drawer.joinable()) return;
  m_drawer.request_stop();
  m_drawer.join();  // its last round has drawn everything reported
}

void ParallelProgress::Draw() {
  // Every round, as the window may have been resized since the last.
  const std::optional<std::size_t> columns = m_terminal ? m_console.Columns() : std::nullopt;
  std::string text;
  std::string notes;  // on a terminal, above the lines redrawn in place
  for (const auto& slot : m_slots) {
    const std::string prefix = slot->location + std::string(m_locationWidth - slot->location.size(), ' ') + "  ";
    for (const std::string& note : slot->TakeNotes())
      (m_terminal ? notes : text) += (m_terminal ? "\r\x1b[2K" : "") + prefix + note + "\n";
    const std::optional<std::string> final = slot->Final();
    if (m_terminal) {
      std::string line;
      if (!slot->skipped.empty()) line = prefix + slot->skipped;
      else if (final) line = prefix + *final;
      else if (slot->Waiting()) line = prefix + _("waiting");
      else line = BarLine(slot->Current(), columns, prefix);
      // Back to the first of our lines (below), then each one cleared and written again.
      text += "\r\x1b[2K" + FitToColumns(line, columns) + "\n";
      continue;
    }
    const int position = slot->Position();
    for (; slot->nextPercent <= position; ++slot->nextPercent) {
      const ProgressView line = slot->LineAt(slot->nextPercent);
      if (line.percent != slot->nextPercent) continue;  // a percentage the worker went past
      text += prefix + PlainLine(line) + "\n";
    }
    const std::uint32_t steps = slot->Steps();
    slot->stepsShown = std::max(slot->stepsShown, steps > kKeptSteps ? steps - kKeptSteps : 0);
    for (; slot->stepsShown < steps; ++slot->stepsShown)
      text += prefix + PlainLine(slot->StepLine(slot->stepsShown)) + "\n";
    if (final && !slot->finalShown) {
      slot->finalShown = true;
      text += prefix + *final + "\n";
    }
  }
  if (m_terminal) {
    text = notes + text;
    if (m_drawnOnce) text = "\x1b[" + std::to_string(m_slots.size()) + "A" + text;
    m_drawnOnce = true;
  }
  if (text.empty()) return;
  m_mode == ProgressMode::PlainToStderr ? m_console.Err(text) : m_console.Out(text);
}

}  // namespace ombrix::cli
