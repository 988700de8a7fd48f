// What a station shows and logs: a line and a record per finished controller, and the status line.
#include "cli/station/station_report.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "cli/progress/line_text.h"
#include "cli/terminal/json_output.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

// "09:30:12" in the local time, for a person.
std::string ClockTime(std::chrono::system_clock::time_point at) {
  static std::mutex mutex;  // localtime's result is shared
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  char text[16] = "";
  // Held until strftime has read the shared result, not just for the localtime call. If localtime
  // gives null, the empty text is returned.
  const std::lock_guard lock(mutex);
  if (const std::tm* local = std::localtime(&seconds)) std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

std::string Now() { return ClockTime(std::chrono::system_clock::now()); }

}  // namespace

std::string IsoTime(std::chrono::system_clock::time_point at) {
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  // Whole seconds go to the calendar fields and the remainder to the fraction: 1777887012345 gives
  // 1777887012, which is 09:30:12, and .345.
  std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(milliseconds % 1000));
  return text;
}

nlohmann::json StationRecord(const ControllerSummary& summary, std::chrono::system_clock::time_point finishedAt) {
  nlohmann::json record = SummaryToJson(summary);
  record["finishedAt"] = IsoTime(finishedAt);
  return record;
}

void StationReport::Say(const std::string& text) {
  m_options.json ? m_console.Err(text) : m_console.Out(text);
}

void StationReport::Started(const AttachedController& controller) {
  if (m_options.terminal) return;  // the line drawn in place shows it
  Say(Now() + "  " + DisplayName(controller) + "  " + _("started"));
}

void StationReport::Refused(const AttachedController& controller, const std::string& why) {
  Say(Now() + "  " + DisplayName(controller) + "  " + FormatText(_("left alone: %s"), why.c_str()));
}

void StationReport::CommandFailed(const std::string& name, const std::string& text) {
  Say(Now() + "  " + name + "  " + text);
}

void StationReport::Finished(const ControllerSummary& summary, std::chrono::system_clock::time_point finishedAt) {
  const std::string record = JsonLine(StationRecord(summary, finishedAt));
  // The log first: a record on the disk is the one that counts when the bench's power goes.
  if (m_options.log && !m_options.log->Append(record + "\n") && m_recordsIntact) {
    m_recordsIntact = false;
    m_console.Err(_("The log cannot be written to: no further controller will be started."));
  }
  // Each record is a document of its own on stdout, JSON Lines: records that no longer reach
  // it stop the station as the log's do.
  if (m_options.json) m_console.Document(record);
  if (m_options.json && m_console.DocumentFailure() && m_recordsIntact) {
    m_recordsIntact = false;
    m_console.Err(_("Standard output cannot be written to: no further controller will be started."));
  }
  Say(ClockTime(finishedAt) + "  " + FormatSummaryLine(summary, m_options.texts));
  if (const std::string words = SummaryWords(summary, m_options.texts); !words.empty()) Say(words);
}

void StationReport::Interrupted(const InProgress& controller) {
  const ControllerSummary summary{.location = controller.location, .path = controller.path};
  nlohmann::json record = StationRecord(summary, std::chrono::system_clock::now());
  // Neither a report nor a check's end: how it ended is that it did not.
  record["outcome"] = kInterruptedOutcome;
  record["imageVersion"] = nullptr;  // what it was being given is the worker's, still at work
  const std::string line = JsonLine(record);
  // Written as far as they can be: the program ends right after, whatever else failed.
  if (m_options.log) m_options.log->Append(line + "\n");
  if (m_options.json) m_console.Document(line);
  Say(Now() + "  " + controller.name + "  " +
      _("left mid-update: its firmware may be incomplete, and then it stays in boot mode, safe to update again; keep it "
        "plugged in and run the same update again, which rewrites only the blocks that differ"));
}

void StationReport::Draw(const StationTally& tally, const std::vector<InProgress>& progress) {
  if (!m_options.terminal) return;
  std::string line = FormatText(_("updated %d, failed %d, in progress %d"), tally.updated, tally.failed,
                                tally.inProgress);
  for (const InProgress& one : progress) {
    ProgressView view;
    view.phase = one.phase;
    view.attempt = one.probe;
    view.probes = one.probes;
    line += "  " + one.name + " " + std::to_string(one.percent) + "% " + PhaseText(view);
  }
  if (progress.empty()) line += "  " + std::string(_("waiting for controllers (Ctrl-C to stop)"));
  m_console.Bar(line);
}

}  // namespace ombrix::cli
