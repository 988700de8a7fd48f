// flash IMAGE: the update of one controller: the image read once, the controller checked
// against it, the question, then the update on this thread through the core's runner, with
// the progress line; the result printed as the dialog's box holds it. The exit code is read
// from the check's outcome or from the update's report.
#include <optional>

#include "cli/commands/command.h"
#include "cli/commands/manifest_choice.h"
#include "cli/commands/manifest_option.h"
#include "cli/commands/not_empty.h"
#include "cli/files/station_log.h"
#include "cli/terminal/utf8_path.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/flash_summary.h"
#include "cli/commands/preflight_notes.h"
#include "cli/commands/run_image.h"
#include "cli/controllers/controller_selection.h"
#include "cli/controllers/controller_update.h"
#include "cli/controllers/controller_wait.h"
#include "cli/progress/single_update_line.h"
#include "cli/terminal/interrupt_guard.h"
#include "cli/terminal/json_output.h"
#include "cli/terminal/terminal_ports.h"
#include "device/device_detection.h"
#include "shared/version_text.h"
#include "update/outcome_meanings.h"
#include "update/outcome_texts.h"

namespace ombrix::cli {

namespace {

// With --json, stdout carries the summary of the controller alone, as flash --all writes one
// for each; an image that cannot be opened or used, and a declined confirmation, are told on
// stderr and by the exit code only, as there.
bool SummaryDue(PreflightOutcomeKind kind) {
  return kind != PreflightOutcomeKind::FileNotOpened && kind != PreflightOutcomeKind::FileUnreadable &&
         kind != PreflightOutcomeKind::ImageRefused &&
         kind != PreflightOutcomeKind::Cancelled && kind != PreflightOutcomeKind::NothingChosen;
}

}  // namespace

int RunFlash(const CommandContext& context, DeviceSource& source, const FlashOptions& options) {
  if (options.all) return RunFlashSeveral(context, source, options);
  Console& console = context.console;
  // With --json, stdout carries the summary alone; everything else goes to stderr.
  const bool toStderr = options.json;
  ProgressDisplay progress(console, source.Time(), ProgressModeFor(options.quiet, options.json));
  TerminalTexts texts(console, context.texts, context.verbose);
  TerminalNotices notices(console, toStderr, &progress);

  if (options.wait.count() > 0) {
    // Before the first search, so that a controller plugged in meanwhile is not missed.
    source.StartWatching();
    WaitForController(source, source.Hid(), console, options.wait);
  }
  // The controller is taken before the check when it is named, or when the summary must say
  // where it is; the check then searches for that one alone.
  std::optional<AttachedController> chosen;
  if (!options.device.empty() || options.json) {
    const Selection asked = SelectControllers(context, source, options.device, SelectionScope{});
    if (asked.controllers.empty()) return asked.exitCode;
    chosen = asked.controllers.front();
  }

  // The one read of the image (a manifest's has been read and checked already).
  const RunImage image = LoadRunImage(context, toStderr, options.image, options.checkedImage);
  if (!image.Usable()) return image.exitCode;

  ControllerUpdate controller(source.Hid(), source.Time(), progress, notices,
                              chosen ? ChoiceOf(*chosen) : DeviceChoice{});
  PreflightOutcome checked = controller.Check(image.path, image.bytes);
  if (controller.Passed()) {
    const std::string question = FormatConfirmation(LoadText(texts, TextId::ImageVersion),
                                                    LoadText(texts, TextId::CurrentVersion), checked.header,
                                                    checked.deviceVersion);
    const std::string caption = LoadText(texts, TextId::Title);
    if (!Confirm(console, ConfirmOptions{.assumeYes = options.assumeYes, .toStderr = toStderr, .quiet = options.quiet},
                 question, &caption)) {
      texts.OnConfirmationCancelled();
      checked.kind = PreflightOutcomeKind::Cancelled;
    }
  } else if (const std::optional<std::string> text = ShownPreflightText(checked, texts)) {
    PrintText(console, toStderr, *text);
  }

  std::optional<UpdateOutcome> report;
  if (checked.kind == PreflightOutcomeKind::Passed) {
    {
      const InterruptGuard guard;  // a stray Ctrl-C must not break the update off half way
      progress.Begin();
      report = controller.Run();
    }
    PrintText(console, toStderr, UpdateOutcomeText(*report));
    // The end of an update as the dialog and the page end it: one detection, whose answer sets
    // their button and is not needed here, so that the two sequences stay one (and a trace of
    // the page replays here call for call).
    DeviceDetection(controller.Link()).Detect();
    // The result stays the product's English; a Chinese reader is told what it means.
    if (context.texts == TextSet::Chinese) {
      const std::string meaning = OutcomeMeaning(*report, TextSet::Chinese);
      // Under --quiet stdout holds the result alone, as in English.
      if (!meaning.empty()) PrintText(console, toStderr || options.quiet, meaning);
    }
    // What the controller runs now, from the version it answered; --quiet ends with the result.
    if (report->Succeeded() && !options.quiet)
      PrintText(console, toStderr, FormatText(_("updated to %s"), FormatVersionValue(report->versionAfter).c_str()));
    // What happened, the controller's state and what to do, for a person: on stderr, so that
    // the result stays the last line of stdout.
    if (const std::string words = UpdateWords(*report, context.texts); !words.empty()) console.Err(words);
    // -v: the figures behind those words, as the report holds them.
    if (context.verbose && !report->Succeeded()) console.Err(ReportFigures(*report));
  } else {
    ExplainPreflight(context, checked, options.image);
  }

  if (options.json && chosen && (report || SummaryDue(checked.kind)))
    WriteJsonDocument(console, SummariesToJson({controller.Summary(chosen->location, chosen->path, texts)}));
  return report ? ExitCodeFor(*report) : ExitCodeFor(checked);
}

namespace {

// flash, flash --all and flash --watch (the station).
class FlashCommand final : public Command {
 public:
  void Declare(CLI::App& command) override {
    AddImageOrManifest(command, options_.image, manifest_);
    command.add_flag("-y,--yes", options_.assumeYes, _("Update without asking for confirmation"));
    command.add_flag("-q,--quiet", options_.quiet, _("Print only the result: no progress and no final line"));
    command.add_option("--wait", waitSeconds_, _("Wait up to SECONDS for a controller to be plugged in"))
        ->type_name(_("SECONDS"))
        ->check(NotEmpty())
        ->check(CLI::Range(0, 3600));
    CLI::Option* device = AddDeviceOption(command, options_.device);
    command
        .add_flag("--all", options_.all,
                  _("Update every controller attached, all at once (one confirmation; a summary line each)"))
        ->excludes(device);
    command.add_flag("--json", options_.json, _("Print the summary as JSON (one object per controller)"));
    CLI::Option* watch =
        command
            .add_flag("--watch", options_.watch,
                      _("A station: update every controller in boot mode as it is plugged in, until Ctrl-C"))
            ->excludes(device)
            ->excludes("--all")
            ->excludes("--wait");
    command.add_option("--count", count_, _("With --watch: end once N controllers have finished"))
        ->type_name(_("N"))
        ->check(NotEmpty())
        ->check(CLI::Range(1, 1000000))
        ->needs(watch);
    AddPathOption(command, "--log", options_.log,
                  _("With --watch: append one JSON line per finished controller to FILE, each synced to the disk"))
        ->type_name(_("FILE"))
        ->needs(watch);
  }
  bool PrintsDocument() const override { return options_.json; }
  std::filesystem::path Image() const override { return options_.image; }
  bool KeepsTrace() const override { return true; }
  CommandFiles Files() const override {
    CommandFiles files = ImageAndManifestFiles(options_.image, manifest_);
    files.written.push_back({options_.log, FileAccess::Write, N_("the log (--log)")});
    return files;
  }
  int CheckFiles(const CommandContext& context) const override {
    if (options_.log.empty() || TakesStationRecords(options_.log)) return kExitSuccess;
    context.console.Err(FormatText(_("ombrix-update: the log (--log) %s is there and is no station's log (its last "
                                     "line is not a station record): nothing was done; give a new file, or a log a "
                                     "station wrote."),
                                   ShownPath(options_.log).c_str()));
    return kExitUsage;
  }
  int Run(const CommandContext& context, DeviceSource& source) override {
    options_.wait = std::chrono::seconds{waitSeconds_};
    if (count_ > 0) options_.count = count_;
    if (options_.watch) {
      // Each controller is given its own entry as it arrives.
      std::optional<FirmwareManifest> manifest;
      if (!manifest_.empty()) {
        manifest = LoadManifest(context, manifest_);
        if (!manifest) return kExitUsage;
        options_.manifest = &*manifest;
        options_.manifestPath = manifest_;
      }
      return RunStation(context, source, options_);
    }
    if (!manifest_.empty()) {
      if (const int code = TakeImageFromManifest(context, source, manifest_, options_.device, options_.all,
                                                 /*updating=*/true, options_.wait, options_.image,
                                                 options_.checkedImage))
        return code;
    }
    return RunFlash(context, source, options_);
  }

 private:
  FlashOptions options_;
  std::filesystem::path manifest_;
  int waitSeconds_ = 0;
  int count_ = 0;
};

}  // namespace

std::unique_ptr<Command> MakeFlashCommand() { return std::make_unique<FlashCommand>(); }

}  // namespace ombrix::cli
