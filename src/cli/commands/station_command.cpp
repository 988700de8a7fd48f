// flash --watch: the station. Confirmation once, then the station's workers start as
// controllers arrive (the device source's notifications), until the interrupts or --count end
// it. This thread only looks after each change, redraws, and watches for the end.
#include <algorithm>
#include <chrono>
#include <optional>

#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/manifest_choice.h"
#include "cli/commands/run_image.h"
#include "cli/station/append_log.h"
#include "cli/station/station.h"
#include "cli/station/station_report.h"
#include "cli/terminal/interrupt_guard.h"
#include "cli/terminal/terminal_ports.h"
#include "cli/translation/translate.h"
#include "cli/translation/word_list.h"
#include "shared/version_text.h"

namespace ombrix::cli {
namespace {

// How long the loop waits for a device change before it looks at the interrupts, the count
// and the line drawn in place again. Devices themselves come from the notifications.
constexpr std::chrono::milliseconds kTick{100};

std::string Names(const std::vector<InProgress>& progress) {
  std::vector<std::string> names;
  for (const InProgress& one : progress) names.push_back(one.name);
  return JoinedList(names);
}

}  // namespace

int RunStation(const CommandContext& context, DeviceSource& source, const FlashOptions& options) {
  Console& console = context.console;
  TerminalTexts texts(console, context.texts, context.verbose);

  // What each controller is given: the image, checked once here, or the manifest's entry for it.
  ImageChooser chooser;
  std::string what;
  if (options.manifest) {
    chooser = [&options](HidBackend& hid, const AttachedController& controller) {
      return ManifestImageFor(*options.manifest, options.manifestPath, hid, controller);
    };
    what = _("the newest firmware in the manifest for its product id");
  } else {
    // The one read of the image for every controller of the run; one that cannot be used is
    // refused once, before the station starts.
    const RunImage image = LoadRunImage(context, options.json, options.image);
    if (!image.Usable()) return image.exitCode;
    const ImageBytes bytes = image.bytes;
    const FirmwareHeader header = bytes.Header();
    chooser = [path = image.path, bytes](HidBackend&, const AttachedController&) {
      return ImageChoice{.image = path, .bytes = bytes};
    };
    what = FormatText(_("firmware %s"), FormatVersionWithBeta(header.version, header.beta).c_str());
  }

  std::optional<AppendLog> log;
  if (!options.log.empty()) {
    log.emplace(options.log);
    if (!log->IsOpen()) {
      console.Err(log->OpenFailure());
      return kExitUsage;
    }
  }

  // Listening before the first look, so that a controller plugged in meanwhile is not missed.
  source.StartWatching();
  if (!Confirm(console,
               ConfirmOptions{.assumeYes = options.assumeYes, .toStderr = options.json,
                              .prompt = _("Start the station? [y/N] "), .quiet = options.quiet},
               FormatText(_("Every controller in boot mode attached now or plugged in later is "
                            "updated with %s, several at once."),
                          what.c_str())))
    return kExitCancelled;

  const bool terminal = !options.json && !options.quiet && Console::StdoutIsTerminal();
  StationReport report(console, ReportOptions{.json = options.json, .terminal = terminal, .log = log ? &*log : nullptr,
                                              .texts = context.texts});
  // Each record is printed over the status line, which is drawn again below it: no old tally
  // stays above the records.
  if (terminal) console.ClearBarBeforeLines();
  InterruptGuard guard(InterruptMode::Count);
  Station station(source.Hid(), source.Time(), texts, report, chooser, options.count);
  report.Say(options.count ? FormatText(_("Station: waiting for %d controllers in boot mode (Ctrl-C to stop)."),
                                        *options.count)
                           : std::string(_("Station: waiting for controllers in boot mode (Ctrl-C to stop).")));
  station.Look();

  bool stopping = false;
  int interruptsSeen = 0;
  for (;;) {
    const int interrupts = InterruptGuard::Interrupts();
    if (interrupts >= 2) {
      // Ended at once, but not without a word: each controller cut off gets its record, and
      // the exit code tells that updates did not end well.
      std::vector<InProgress> left;
      station.Abandon([&report, &left](const InProgress& controller) {
        report.Interrupted(controller);
        left.push_back(controller);
      });
      console.ClearBar();
      if (!left.empty()) {
        console.Err(FormatText(_("Stopped at once; left mid-update: %s."), Names(left).c_str()));
        InterruptGuard::EndNow(kExitUpdateFailed);
      }
      console.Err(_("Stopped."));
      break;
    }
    if (interrupts > interruptsSeen) {
      interruptsSeen = interrupts;
      stopping = true;
      station.Stop();
      const std::string left = Names(station.Progress());
      if (!left.empty())
        console.Err(FormatText(_("No new controller will be started. Waiting for %s to finish "
                                 "(Ctrl-C again to stop at once)."),
                               left.c_str()));
    }
    if (!stopping && ((options.count && station.Finished() >= *options.count) || !report.RecordsIntact())) {
      stopping = true;
      station.Stop();
    }
    if (stopping && station.Idle()) break;
    report.Draw(station.Tally(), station.Progress());
    switch (source.WaitForChange(kTick)) {
      case ChangeWait::Changed:
        station.Look();
        break;
      case ChangeWait::TimedOut:
        break;
      case ChangeWait::Failed:
        if (!stopping) {
          console.Err(_("Cannot watch for devices being plugged in (no udev monitor); no new controller will be "
                        "started."));
          stopping = true;
          station.Stop();
        }
        source.Time().Sleep(kTick);  // the workers still run: wait for them
        break;
    }
  }

  const StationTally tally = station.Tally();
  console.ClearBar();  // the last tally is the line below
  report.Say(FormatText(_("Station stopped: %d updated, %d failed."), tally.updated, tally.failed));
  if (tally.updated + tally.failed == 0) return interruptsSeen > 0 ? kExitCancelled : kExitSuccess;
  return tally.failed == 0 && report.RecordsIntact() ? kExitSuccess : kExitUpdateFailed;
}

}  // namespace ombrix::cli
