#pragma once
// One firmware update from start to end, on the worker thread: begin, programming pass,
// verification pass, end and restart, reconnection poll, version check, result box.
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "device/device_link.h"
#include "device/flash_commands.h"
#include "device/update_commands.h"
#include "ports/clock.h"
#include "ports/message_sink.h"
#include "ports/progress_sink.h"
#include "update/block_walk.h"
#include "update/outcome_texts.h"
#include "update/update_job.h"
#include "update/update_outcome.h"

namespace ombrix {

inline constexpr int kReconnectProbes = 20;
inline constexpr std::chrono::milliseconds kReconnectDelay{500};
// Attempts of one block in the programming pass (each from its comparison on).
inline constexpr int kBlockAttempts = 3;

// The position after `blockAddress` bytes of `scale` (imageSize as float), computed in single
// precision as the bar has always shown it: 409600 bytes give 52 after block 53.
// 0..100; a `scale` that is not above 0 gives 100 (nothing to program is complete).
int ProgressPosition(std::uint32_t blockAddress, float scale);

class UpdateProcedure {
 public:
  // Every reference must outlive the procedure. It keeps no state of one update: everything
  // an update needs comes with its job, and several may run at once on procedures of their own.
  UpdateProcedure(DeviceLink& link, ProgressSink& progress, Clock& clock)
      : m_link(link), m_progress(progress), m_clock(clock) {}
  // As above, but everything the update sends goes through `commands` (a front end's own names
  // for them, the dialog's), which must be safe to call on the thread Run runs on: its
  // exchange, the six commands (served the job's image and the update's notices, see
  // UpdateCommands::ServeUpdate), the search for the restarted controller and the version
  // request. The product id query of the reconnection goes through its exchange too.
  UpdateProcedure(DeviceLink& link, UpdateCommands& commands, ProgressSink& progress, Clock& clock)
      : m_link(link), m_commands(&commands), m_progress(progress), m_clock(clock) {}

  // Runs one update for `job` and returns its report when it has ended; closes every device it
  // owns, job.device first of all (empty: ends at once, silently, as NoController). Compares and
  // writes job.image's bytes, and compares the returned controller with its header; no file is
  // read. Waits for every exchange, every notice and every progress position, and sleeps
  // through the clock in the reconnection poll (at most 20 x 500 ms plus the probes). Shows
  // nothing: the front end shows the report (UpdateOutcomeText gives the dialog's box). Ends in
  // exactly one of the outcomes of UpdateOutcomeKind:
  //   - InitializationRefused: the boot loader refused the start;
  //   - BlockFailed (a block failed 3 attempts), VerifyMismatch (a block differed in the
  //     verification), EndRefused (the boot loader refused the end of the update: no restart,
  //     no reconnection), SeveralControllers (the job has no location and more than one
  //     controller in boot mode is there once one has answered after the restart: it could be
  //     the other one), NotBack (the controller did not come back with the image's product id
  //     within 20 probes, at job.location: another controller with the same ids is not it);
  //   - ImageUnreadable: job.image does not hold the payload its header announces (an empty
  //     one; the pre-flight check never hands such a job over);
  //   - Success or VersionMismatch, once the controller is back.
  // The report carries the versions, the blocks and bytes rewritten, the seconds on `clock`,
  // job.location and the notices counted on the way. Sends EndUpdate only after a clean
  // verification. The progress port hears the step Done before it returns (not for NoController).
  UpdateOutcome Run(UpdateJob job);

 private:
  DeviceLink& m_link;
  UpdateCommands* m_commands = nullptr;  // null: the core's own, over m_link's backend
  ProgressSink& m_progress;
  Clock& m_clock;
};

// The dialog's worker: Run, then the result box (no caption of our own, so it bears the
// application's title, and one OK button; none for NoController). Waits for the box, then
// returns the report.
UpdateOutcome UpdateWorker(UpdateProcedure& procedure, MessageSink& messages, UpdateJob job);

}  // namespace ombrix
