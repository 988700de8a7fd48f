#pragma once
// One controller's update on the command line, the same for flash, flash --all, the station
// and check: a link of its own over the shared backend, the sinks it is given, the core's
// check (CheckController) and runner (UpdateProcedure::Run), and the report that ends it. It
// starts no thread: a command that runs several at once gives each one a thread of its own.
#include <filesystem>
#include <optional>

#include "cli/commands/flash_summary.h"
#include "device/device_link.h"
#include "device/device_search.h"
#include "firmware/image_bytes.h"
#include "ports/clock.h"
#include "ports/device_notices.h"
#include "ports/hid_backend.h"
#include "ports/progress_sink.h"
#include "ports/text_source.h"
#include "trace/tracing_ports.h"
#include "update/update_job.h"
#include "update/update_outcome.h"
#include "update/update_worker.h"

namespace ombrix::cli {

class ControllerUpdate {
 public:
  // Every reference must outlive it. `notices` are recorded as well when `hid` is traced.
  // `choice` narrows the check's search to one controller (empty: the first found).
  ControllerUpdate(HidBackend& hid, Clock& clock, ProgressSink& progress, DeviceNotices& notices,
                   DeviceChoice choice = {});
  ControllerUpdate(const ControllerUpdate&) = delete;
  ControllerUpdate& operator=(const ControllerUpdate&) = delete;

  // The check of the controller against `image`, the image at `path` as it was read once (and
  // not refused): product id, version, location. Keeps the checked job when it passed; the
  // outcome's image is `path`. On the calling thread, bounded by the exchanges' own waits.
  const PreflightOutcome& Check(const std::filesystem::path& path, const ImageBytes& image);
  bool Passed() const { return m_job.has_value(); }
  const PreflightOutcome& Checked() const { return m_checked; }
  // The checked job (its open controller and image), for a command that only compares; null
  // when the check did not pass or the job has run.
  const UpdateJob* Job() const { return m_job ? &*m_job : nullptr; }
  // The link the check and the update talk over.
  DeviceLink& Link() { return m_link; }

  // Runs the checked job on the calling thread and returns its report; every device is closed
  // when it returns. Without a passed check: the report of NoController, and nothing is sent.
  const UpdateOutcome& Run();
  const std::optional<UpdateOutcome>& Report() const { return m_report; }

  // What the summary, the JSON and the station's records say of this controller (at
  // `location`, `path`, as the list named it): its report when it ran, else why it did not
  // (the check's outcome, or `notStarted`: no thread could be had for it).
  ControllerSummary Summary(const std::string& location, const std::string& path, TextSource& texts,
                            bool notStarted = false) const;

 private:
  std::optional<trace::TracingNotices> m_traced;  // --trace: the notices recorded too
  DeviceLink m_link;
  UpdateProcedure m_procedure;
  const DeviceChoice m_choice;
  PreflightOutcome m_checked;
  std::optional<UpdateJob> m_job;
  std::optional<UpdateOutcome> m_report;
};

}  // namespace ombrix::cli
