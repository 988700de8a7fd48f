// flash --watch: a worker started for each controller that is plugged in, and the tally kept.
#include "cli/station/station.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "cli/commands/flash_summary.h"
#include "cli/progress/line_tracker.h"
#include "cli/controllers/controller_update.h"
#include "cli/controllers/device_source.h"
#include "cli/translation/translate.h"
#include "device/command_texts.h"
#include "device/device_ids.h"

namespace ombrix::cli {

// One controller: its sinks, its update, its thread.
struct Station::Worker final : ProgressSink, DeviceNotices {
  Worker(Station& owner, AttachedController attached)
      : station(owner),
        controller(std::move(attached)),
        name(DisplayName(controller)),
        update(owner.m_hid, owner.m_clock, *this, *this, ChoiceOf(controller)) {}

  // On the worker's own thread: the image for it, the check, the update.
  void Run() {
    const ImageChoice choice = station.m_chooser(station.m_hid, controller);
    if (!choice.image) {
      station.WorkerRefused(*this, choice.refusal);
      return;
    }
    if (update.Check(*choice.image, choice.bytes).kind == PreflightOutcomeKind::Passed) update.Run();
    station.WorkerEnded(*this, update.Summary(controller.location, controller.path, station.m_texts));
  }

  void SetProgress(int position, const ProgressDetail&) override { percent = position; }
  void OnProgress(const ProgressEvent& event) override {
    const std::optional<UpdatePhase> shown = ShownPhase(event.phase);
    if (!shown) return;
    // The probe first: the drawing never sees the wait without its count.
    probe = event.probe;
    probes = event.probes;
    phase = *shown;
  }
  void OnNoAnswer(const ExchangeNotice&) override {}
  void OnCommandFailed(const CommandFailure& failure) override {
    const std::lock_guard lock(station.m_mutex);
    station.m_events.CommandFailed(name, CommandFailureText(failure.command));
  }

  Station& station;
  const AttachedController controller;
  const std::string name;
  ControllerUpdate update;  // its sinks are this worker's own
  std::atomic<int> percent{0};
  std::atomic<UpdatePhase> phase{UpdatePhase::Comparing};
  std::atomic<int> probe{0};
  std::atomic<int> probes{0};
  bool ended = false;    // under the station's lock
  bool refused = false;  // under the station's lock: it never started its update
  std::jthread thread;   // last: started once everything above is built, joined first
};

Station::Station(HidBackend& hid, Clock& clock, TextSource& texts, StationEvents& events, ImageChooser chooser,
                 std::optional<int> limit)
    : m_hid(hid), m_clock(clock), m_texts(texts), m_events(events), m_chooser(std::move(chooser)), m_limit(limit) {}

Station::~Station() {
  // Each worker's thread is joined by its own destructor; they end in their own time.
  for (const auto& worker : m_workers)
    if (worker->thread.joinable()) worker->thread.join();
}

void Station::Look() {
  // The threads of workers that ended are joined here, so a long day does not pile them up.
  {
    std::vector<Worker*> ended;
    {
      const std::lock_guard lock(m_mutex);
      for (const auto& worker : m_workers)
        if (worker->ended && worker->thread.joinable()) ended.push_back(worker.get());
    }
    for (Worker* worker : ended) worker->thread.join();  // it has told its end: it returns now
  }
  AttachedControllers looked = ListAttachedControllers(m_hid);
  std::vector<AttachedController> attached = std::move(looked.controllers);
  std::erase_if(attached, [](const AttachedController& c) { return c.productId != g_bootProductIds[0]; });
  const std::lock_guard lock(m_mutex);
  const auto present = [&attached, &looked](const std::string& key) {
    return std::any_of(attached.begin(), attached.end(),
                       [&key](const AttachedController& c) { return c.location == key || (c.location.empty() && c.path == key); }) ||
           std::any_of(looked.unopened.begin(), looked.unopened.end(),
                       [&key](const UnopenedInterface& u) { return u.location == key || (u.location.empty() && u.path == key); });
  };
  // A finished controller that left its location is forgotten: what comes there next is new.
  // One still in progress is off the bus during its restart, and stays known.
  std::erase_if(m_known, [&present](const auto& entry) { return entry.second->ended && !present(entry.first); });
  std::erase_if(m_refused, [&present](const std::string& key) { return !present(key); });

  // A controller this user or program may not open is told once while it stays, with why and
  // what to do; one of ours is open in its worker and never counts (the system may refuse a
  // second open of it).
  for (const UnopenedInterface& interface : looked.unopened) {
    const std::string& key = interface.location.empty() ? interface.path : interface.location;
    if (m_known.contains(key) || !m_refused.insert(key).second) continue;
    m_events.Refused(AttachedController{.path = interface.path, .location = interface.location},
                     UnopenedAdvice({interface}));
  }
  for (const AttachedController& controller : attached) {
    if (controller.location.empty()) {
      if (m_refused.insert(controller.path).second)
        m_events.Refused(controller, _("Its location is not known, so the station cannot tell it from the next one: "
                                       "update it with flash --device."));
      continue;
    }
    if (m_known.contains(controller.location)) continue;
    if (m_stopped || (m_limit && m_started >= *m_limit)) continue;
    auto worker = std::make_unique<Worker>(*this, controller);
    Worker& started = *worker;
    try {
      started.thread = std::jthread([&started] { started.Run(); });
    } catch (const std::system_error&) {
      // No thread for it: told as a failed update, as flash --all tells it.
      PreflightOutcome notStarted;
      notStarted.kind = PreflightOutcomeKind::WorkerNotStarted;
      m_known[controller.location] = &started;
      started.ended = true;
      ++m_started;
      ++m_tally.failed;
      m_events.Finished(SummaryOf(controller.location, controller.path, notStarted, std::nullopt, m_texts),
                        std::chrono::system_clock::now());
      m_workers.push_back(std::move(worker));
      continue;
    }
    m_known[controller.location] = &started;
    ++m_started;
    ++m_tally.inProgress;
    m_events.Started(controller);
    m_workers.push_back(std::move(worker));
  }
}

void Station::WorkerEnded(Worker& worker, const ControllerSummary& summary) {
  const std::lock_guard lock(m_mutex);
  if (m_abandoned) return;  // already recorded as left mid-update
  worker.ended = true;
  --m_tally.inProgress;
  ++(summary.Succeeded() ? m_tally.updated : m_tally.failed);
  m_events.Finished(summary, std::chrono::system_clock::now());
}

void Station::WorkerRefused(Worker& worker, const std::string& why) {
  const std::lock_guard lock(m_mutex);
  worker.ended = true;
  worker.refused = true;
  --m_tally.inProgress;
  --m_started;  // it took nothing of the limit: it was never updated
  m_events.Refused(worker.controller, why);
}

void Station::Stop() {
  const std::lock_guard lock(m_mutex);
  m_stopped = true;
}

StationTally Station::Tally() const {
  const std::lock_guard lock(m_mutex);
  return m_tally;
}

int Station::Finished() const {
  const std::lock_guard lock(m_mutex);
  return m_tally.updated + m_tally.failed;
}

bool Station::Idle() const {
  const std::lock_guard lock(m_mutex);
  return m_tally.inProgress == 0;
}

std::vector<InProgress> Station::Progress() const {
  const std::lock_guard lock(m_mutex);
  return ProgressLocked();
}

std::vector<InProgress> Station::ProgressLocked() const {
  std::vector<InProgress> shown;
  for (const auto& worker : m_workers)
    if (!worker->ended)
      shown.push_back({worker->name, worker->phase.load(), worker->percent.load(), worker->probe.load(),
                       worker->probes.load(), worker->controller.location, worker->controller.path});
  return shown;
}

void Station::Abandon(const std::function<void(const InProgress&)>& each) {
  const std::lock_guard lock(m_mutex);
  m_stopped = true;
  m_abandoned = true;
  for (const InProgress& controller : ProgressLocked()) each(controller);
}

}  // namespace ombrix::cli
