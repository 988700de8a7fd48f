#pragma once
// What a station shows and keeps as it runs. Each controller that finishes is one record: the
// fields of flash --all's summary plus "finishedAt", the time it finished (ISO 8601, UTC, as
// "2026-05-04T09:30:12.345Z"), as one JSON line on stdout (--json) and in the log (--log),
// written the moment it finishes. For a person, on stdout (on stderr under --json):
// - on a terminal, each finished controller printed once (time, location, versions, blocks
//   rewritten, seconds, outcome) above a line redrawn in place with the tally and the
//   controllers in progress;
// - otherwise one line per event (started, finished, left alone, a command that failed).
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/commands/flash_summary.h"
#include "cli/station/append_log.h"
#include "cli/station/station.h"
#include "cli/terminal/console.h"

namespace ombrix::cli {

// "2026-05-04T09:30:12.345Z".
std::string IsoTime(std::chrono::system_clock::time_point at);
// The outcome word of a record for a controller left mid-update when the station was stopped at
// once: its flash may hold neither the old firmware nor the new.
inline constexpr const char* kInterruptedOutcome = "interrupted";

// The record of a finished controller: SummaryToJson's fields and "finishedAt".
nlohmann::json StationRecord(const ControllerSummary& summary, std::chrono::system_clock::time_point finishedAt);

struct ReportOptions {
  bool json = false;      // the records on stdout; lines for a person on stderr
  bool terminal = false;  // draw in place (stdout is a terminal, and not --json)
  AppendLog* log = nullptr;
  TextSet texts = TextSet::English;  // the language of the lines for a person
};

class StationReport final : public StationEvents {
 public:
  StationReport(Console& console, ReportOptions options) : m_console(console), m_options(options) {}

  void Started(const AttachedController& controller) override;
  void Refused(const AttachedController& controller, const std::string& why) override;
  void CommandFailed(const std::string& name, const std::string& text) override;
  void Finished(const ControllerSummary& summary, std::chrono::system_clock::time_point finishedAt) override;

  // The record of a controller the station's second interrupt leaves mid-update: outcome
  // kInterruptedOutcome, not succeeded, versions and figures not known (null, 0). Written as a
  // finished one's is, to the log and to stdout under --json.
  void Interrupted(const InProgress& controller);

  // On a terminal: redraws the line of the tally and of the controllers in progress.
  void Draw(const StationTally& tally, const std::vector<InProgress>& progress);
  // A line for a person (stdout, or stderr under --json), above the line drawn in place.
  void Say(const std::string& text);
  // False once a record could not be written whole to the log, or to stdout under --json.
  bool RecordsIntact() const { return m_recordsIntact; }

 private:
  Console& m_console;
  const ReportOptions m_options;
  std::atomic<bool> m_recordsIntact{true};  // set by workers, read by the station's loop
};

}  // namespace ombrix::cli
