// Several controllers checked and updated at once, one worker thread and set of ports each.
#include "cli/controllers/parallel_update.h"

#include <chrono>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/progress/differing_blocks.h"
#include "cli/terminal/terminal_components.h"
#include "update/outcome_texts.h"

namespace ombrix::cli {

// One controller: its ports, its components, and how it went.
struct ParallelUpdate::Station {
  Station(HidBackend& hid, Clock& clock, TextSource& texts, ParallelProgress& shown, std::size_t slot,
          AttachedController attached)
      : controller(std::move(attached)),
        progress(shown),
        index(slot),
        components(CommandPorts{.hid = hid, .clock = clock, .texts = texts, .messages = messages,
                                .progress = shown.Sink(slot), .notices = shown.Notices(slot)}) {
    parts.state.m_deviceChoice = ChoiceOf(controller);
  }

  // On the worker's own thread.
  void Update(UpdateJob handed) {
    const auto start = std::chrono::steady_clock::now();
    // The comparison at the start tells how many blocks differ, for the time left.
    const std::uint32_t blocks = BlockCount(handed.Header().imageSize);
    progress.Begin(index, CountDifferingBlocks(parts, handed, [this, blocks](const Block& block) {
                     progress.Comparing(index, block, blocks);
                   }));
    outcome = parts.procedure.Run(std::move(handed));
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  const AttachedController controller;
  ParallelProgress& progress;
  const std::size_t index;
  SilentMessages messages;  // the summary tells how it ended; failed commands go to the slot
  TerminalComponents components;
  UpdateComponents& parts = components.parts;
  std::optional<UpdateJob> checkedJob;   // from a passed check until the worker takes it
  std::optional<UpdateOutcome> outcome;  // set by the worker
  double seconds = 0;
};

ParallelUpdate::ParallelUpdate(HidBackend& hid, Clock& clock, TextSource& texts, ParallelProgress& progress,
                               const std::vector<AttachedController>& controllers)
    : m_texts(texts) {
  for (std::size_t i = 0; i < controllers.size(); ++i)
    m_stations.push_back(std::make_unique<Station>(hid, clock, texts, progress, i, controllers[i]));
}

ParallelUpdate::~ParallelUpdate() = default;

const std::vector<PreflightOutcome>& ParallelUpdate::Examine(const std::filesystem::path& image,
                                                             const ImageBytes& bytes) {
  m_checked.clear();
  for (const auto& station : m_stations) {
    station->parts.source.Hold(image, bytes);
    PreflightResult checked = station->parts.preflight.Examine(image, station->parts.state.m_deviceChoice);
    station->checkedJob = std::move(checked.job);
    m_checked.push_back(std::move(checked.outcome));
  }
  return m_checked;
}

std::vector<ControllerSummary> ParallelUpdate::Run() {
  std::vector<bool> notStarted(m_stations.size(), false);
  {
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < m_stations.size(); ++i) {
      Station& station = *m_stations[i];
      std::optional<UpdateJob> job = std::exchange(station.checkedJob, std::nullopt);
      if (!job) continue;
      try {
        workers.emplace_back([&station](UpdateJob handed) { station.Update(std::move(handed)); }, std::move(*job));
      } catch (const std::system_error&) {
        notStarted[i] = true;  // the job went with the thread that did not come: its device is closed
      }
    }
  }  // every worker has ended here

  std::vector<ControllerSummary> summaries;
  for (std::size_t i = 0; i < m_stations.size(); ++i) {
    const Station& station = *m_stations[i];
    const AttachedController& controller = station.controller;
    PreflightOutcome preflight = i < m_checked.size() ? m_checked[i] : PreflightOutcome{};
    if (notStarted[i]) preflight.kind = PreflightOutcomeKind::WorkerNotStarted;
    // Its check stopped it, or no thread could be had for it, as a single flash reports them.
    ControllerSummary summary =
        station.outcome ? SummaryOfUpdate(controller.location, controller.path, *station.outcome,
                                          preflight.header.VersionValue(), station.seconds)
                        : SummaryOfPreflight(controller.location, controller.path, preflight, m_texts);
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

}  // namespace ombrix::cli
