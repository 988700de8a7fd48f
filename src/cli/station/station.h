#pragma once
// flash --watch: a station that updates every controller in boot mode as it is plugged in.
// The caller reports each change of the devices (Look); the station compares what is attached
// with what it knows and starts one worker per new controller, each running the pre-flight
// check and the update a single flash runs, on ports of its own (as flash --all's workers).
//
// A controller is known by its location. One that finished, either way, is not started again
// while it stays at that location (it comes back there from its restart); once it is gone
// from there, whatever is plugged in at that location later is a new controller. A controller
// without a location is refused: nothing would tell it from the next one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/controllers/attached_controllers.h"
#include "cli/progress/line_text.h"
#include "firmware/image_bytes.h"
#include "ports/clock.h"
#include "ports/text_source.h"

namespace ombrix::cli {

struct ControllerSummary;  // cli/commands/flash_summary.h

// The image for one controller, as read (and checked) once, or why it gets none (the controller
// is then left alone). Its check and update are served from `bytes`, never from the file.
struct ImageChoice {
  std::optional<std::filesystem::path> image{};
  ImageBytes bytes{};
  std::string refusal{};
};
// Called on the controller's worker thread; may be called from several at once.
using ImageChooser = std::function<ImageChoice(HidBackend& hid, const AttachedController& controller)>;

// What the station tells as it happens. Calls are never concurrent (the station holds its lock
// around each) and come from the caller's thread or a worker's.
class StationEvents {
 public:
  virtual ~StationEvents() = default;
  virtual void Started(const AttachedController& controller) = 0;
  // Left alone: no location, or no image for it. Once per controller while it stays attached.
  virtual void Refused(const AttachedController& controller, const std::string& why) = 0;
  // A command failed on the way (the text a single flash prints for it).
  virtual void CommandFailed(const std::string& name, const std::string& text) = 0;
  // Its update (or its check) has ended; `finishedAt` is the wall-clock time it did.
  virtual void Finished(const ControllerSummary& summary, std::chrono::system_clock::time_point finishedAt) = 0;
};

// A controller in progress as a view shows it.
struct InProgress {
  std::string name;
  UpdatePhase phase = UpdatePhase::Comparing;  // the last step its progress line showed
  int percent = 0;  // the programming pass's position, 0..100
  int probe = 0;    // WaitingForController: the probe, of `probes`
  int probes = 0;
  std::string location{};
  std::string path{};
};

struct StationTally {
  int updated = 0;
  int failed = 0;
  int inProgress = 0;
};

class Station {
 public:
  // At most `limit` controllers are started (nullopt: no limit). Every reference outlives this.
  Station(HidBackend& hid, Clock& clock, TextSource& texts, StationEvents& events, ImageChooser chooser,
          std::optional<int> limit);
  // Waits for every worker (each bounded by the update's own waits).
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Looks at the controllers attached now: forgets those that left, starts the new ones
  // (unless Stop was called or the limit is reached), refuses those without a location.
  void Look();
  // No controller is started from now on; those in progress go on.
  void Stop();

  // Stopping at once: under the station's lock, calls `each` for every controller in
  // progress, in the order they started, and from then on tells nothing more of any worker
  // (so none finishes after its record as left mid-update).
  void Abandon(const std::function<void(const InProgress&)>& each);

  StationTally Tally() const;
  // How many controllers have finished so far.
  int Finished() const;
  // The controllers in progress now, in the order they started.
  std::vector<InProgress> Progress() const;
  // True when every controller started has finished.
  bool Idle() const;

  struct Worker;

 private:
  void WorkerEnded(Worker& worker, const ControllerSummary& summary);
  std::vector<InProgress> ProgressLocked() const;
  void WorkerRefused(Worker& worker, const std::string& why);

  HidBackend& m_hid;
  Clock& m_clock;
  TextSource& m_texts;
  StationEvents& m_events;
  const ImageChooser m_chooser;
  const std::optional<int> m_limit;

  mutable std::mutex m_mutex;  // everything below, and every call of m_events
  bool m_stopped = false;
  bool m_abandoned = false;  // Abandon was called: the workers' ends are told no more
  int m_started = 0;
  StationTally m_tally;
  // Every location whose controller the station has taken, until it leaves that location.
  std::map<std::string, Worker*> m_known;
  std::set<std::string> m_refused;  // locations (or paths) already told about while attached
  std::vector<std::unique_ptr<Worker>> m_workers;  // in the order they started
};

}  // namespace ombrix::cli
