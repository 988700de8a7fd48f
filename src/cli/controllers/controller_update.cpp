// One controller's check and update over the sinks it is given (see controller_update.h).
#include "cli/controllers/controller_update.h"

#include <utility>

#include "cli/trace/traced_sources.h"
#include "update/job_builder.h"

namespace ombrix::cli {

// Carries one controller from check to report: Check leaves a job when it passes, Run uses that
// job up, and Summary reads what the two left behind. The members are built in the order they are
// declared, and that order matters: m_link takes its notices from m_traced when there is one, and
// m_procedure works over m_link.
ControllerUpdate::ControllerUpdate(HidBackend& hid, Clock& clock, ProgressSink& progress, DeviceNotices& notices,
                                   DeviceChoice choice)
    : m_traced(TracedNotices(hid, notices)),
      m_link(hid, m_traced ? *m_traced : notices),
      m_procedure(m_link, progress, clock),
      m_choice(std::move(choice)) {}

const PreflightOutcome& ControllerUpdate::Check(const std::filesystem::path& path, const ImageBytes& image) {
  JobBuild built = CheckController(m_link, image, m_choice);
  m_checked = std::move(built.outcome);
  // Set after the move above, which replaces the whole outcome, its image included.
  m_checked.image = path;
  m_job = std::move(built.job);
  return m_checked;
}

const UpdateOutcome& ControllerUpdate::Run() {
  // Emptied before the run, so Passed() is false from here on and a second Run without a new Check
  // sends nothing.
  std::optional<UpdateJob> job = std::exchange(m_job, std::nullopt);
  if (!job) return *(m_report = UpdateOutcome{});
  m_report = m_procedure.Run(std::move(*job));
  KeepReport(m_link.Backend(), *m_report);
  return *m_report;
}

ControllerSummary ControllerUpdate::Summary(const std::string& location, const std::string& path, TextSource& texts,
                                            bool notStarted) const {
  // A copy, so that `notStarted` changes this summary and not the check that is kept.
  PreflightOutcome checked = m_checked;
  if (notStarted) checked.kind = PreflightOutcomeKind::WorkerNotStarted;
  return SummaryOf(location, path, checked, m_report, texts);
}

}  // namespace ombrix::cli
