// The pre-flight check of an image against the attached controller (see preflight_check.h).
#include "update/preflight_check.h"

#include <string>
#include <utility>


namespace ombrix {

PreflightOutcome ExamineImage(const std::filesystem::path& path, const ImageLoad& load) {
  PreflightOutcome outcome{.kind = PreflightOutcomeKind::Passed, .image = path};
  // Held open elsewhere or gone: silently, as ever. Otherwise the worker would program bytes
  // the file does not have, or the file changed between its reads.
  outcome.problem = load.description.Problem();
  if (outcome.problem == ImageProblem::None && !load.Loaded()) outcome.problem = ImageProblem::Unreadable;
  if (outcome.problem != ImageProblem::NotOpened) {
    outcome.header = load.description.header;
    outcome.fileSize = load.description.fileSize;
  }
  outcome.kind = PreflightKindFor(outcome.problem);
  return outcome;
}

PreflightResult PreflightCheck::Examine(const std::filesystem::path& image, const DeviceChoice& choice) const {
  PreflightResult result;
  // The one read of this update.
  const ImageLoad load = m_source.Load(image);
  result.outcome = ExamineImage(image, load);
  if (result.outcome.kind != PreflightOutcomeKind::Passed) return result;
  result.image = load.image;

  JobBuild built = CheckController(m_link, load.image, choice);
  built.outcome.image = image;
  built.outcome.fileSize = result.outcome.fileSize;
  result.outcome = std::move(built.outcome);
  result.job = std::move(built.job);
  return result;
}

void RecordPreflight(const PreflightResult& checked, UpdateState& state) {
  state.m_firmwarePath = checked.outcome.image;
  if (checked.image.Empty()) return;
  state.m_header = checked.outcome.header;
  state.m_image = checked.image;
  if (checked.Passed()) state.m_deviceVersion = checked.outcome.deviceVersion;
}

}  // namespace ombrix
