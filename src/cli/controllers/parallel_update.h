#pragma once
// Several controllers updated at once. Each has the core's components of its own, with ports
// of its own (its boxes kept to itself, its progress in its slot of a ParallelProgress, no
// controls), so every one runs exactly the pre-flight check and the update a single flash runs.
// They share the HID backend, the clock, the texts and the image's path, all safe to use from
// several threads, and nothing else: no lock, no shared display, no terminal.
#include <filesystem>
#include <memory>
#include <vector>

#include "cli/controllers/attached_controllers.h"
#include "cli/commands/flash_summary.h"
#include "cli/progress/several_update_lines.h"
#include "firmware/image_bytes.h"
#include "ports/clock.h"
#include "ports/text_source.h"
#include "update/update_outcome.h"

namespace ombrix::cli {

class ParallelUpdate {
 public:
  // Controller i reports its progress to progress.Sink(i). Every reference must outlive this.
  ParallelUpdate(HidBackend& hid, Clock& clock, TextSource& texts, ParallelProgress& progress,
                 const std::vector<AttachedController>& controllers);
  ~ParallelUpdate();
  ParallelUpdate(const ParallelUpdate&) = delete;
  ParallelUpdate& operator=(const ParallelUpdate&) = delete;

  // The pre-flight check of each controller in turn, on this thread, its search narrowed to
  // that controller: the image's header, the product check, the version. Every one checks and
  // is given `bytes`, the image at `image` as it was read once for all of them; no file is read
  // again. One outcome per controller, in order; those that passed keep their controller open
  // for Run.
  const std::vector<PreflightOutcome>& Examine(const std::filesystem::path& image, const ImageBytes& bytes);

  // Updates every controller whose check passed, one worker thread each, and returns when
  // every worker has ended (each bounded by the update's own waits). A worker that fails does
  // not stop the others. One summary per controller, in order; those that did not pass their
  // check are summarised by its outcome. Every device is closed when it returns.
  std::vector<ControllerSummary> Run();

 private:
  struct Station;
  TextSource& m_texts;
  std::vector<std::unique_ptr<Station>> m_stations;
  std::vector<PreflightOutcome> m_checked;
};

}  // namespace ombrix::cli
