// ombrix-update: the Linux command line front end. The update itself is the portable core's,
// the same the Windows dialog runs; this file only reads the command line.
#include <CLI/CLI.hpp>

#include <exception>
#include <filesystem>
#include <memory>

#include "cli/commands/commands.h"
#include "shared/build_info.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/program_help.h"
#include "cli/commands/manifest_option.h"
#include "cli/commands/manifest_choice.h"
#include "cli/commands/not_empty.h"
#include "cli/files/manifest_files.h"
#include "cli/files/run_files.h"
#include "cli/files/station_log.h"
#include "cli/terminal/utf8_path.h"
#include "cli/controllers/system_source.h"
#include "cli/terminal/language.h"
#include "cli/terminal/program_environment.h"
#include "cli/trace/trace_run.h"
#include "cli/controllers/simulated_source.h"
#include "cli/translation/help_labels.h"
#include "cli/translation/parse_errors.h"
#include "cli/translation/translate.h"
#include "firmware/utf8_text.h"

namespace {

using namespace ombrix;
using namespace ombrix::cli;

constexpr const char* kDescription = N_(
    "Rewrites the firmware of a controller in boot mode (its HID boot loader, on hidraw).\n"
    "It compares the flash with the image block by block by CRC-16, rewrites only the blocks\n"
    "that differ, verifies every block, restarts the controller and checks the version it\n"
    "comes back with. Texts follow the locale (zh_CN: Chinese).");

constexpr const char* kDeviceHelp =
    N_("The controller to use: its location as list shows it (1-3.2), or its node (/dev/hidraw3)");

// The options before the command, which every command may take.
struct GlobalOptions {
  bool simulate = false;
  std::string scenario = "ready";
  int simCount = 1;
  bool verbose = false;
  // list's, check's or flash's --manifest (one command runs).
  std::filesystem::path manifest;
  // --trace FILE, --replay TRACE.
  std::filesystem::path trace;
  std::filesystem::path replay;
};

// The built-in simulated controller, or the controllers of this machine.
std::unique_ptr<DeviceSource> MakeSource(const GlobalOptions& options) {
  if (options.simulate)
    return std::make_unique<SimulatedSource>(*SimScenarioFromName(options.scenario), options.simCount);
  return MakeSystemSource();
}

int Run(ProgramEnvironment& environment, Console& console) {
  const ombrix::TextSet language = StartTranslation(TextSetFromEnvironment());
  GlobalOptions options;
  ListOptions listOptions;
  InfoOptions infoOptions;
  CheckOptions checkOptions;
  FlashOptions flashOptions;
  int waitSeconds = 0;
  CLI::App app{_(kDescription), "ombrix-update"};
  app.set_version_flag("--version", VersionLine("ombrix-update"));
  app.require_subcommand(1);
  app.fallthrough();  // the options below may also stand after the command
  app.footer(_(kExitCodeHelp));
  SetProgramHelp(app, language);
  CLI::Option* simulate =
      app.add_flag("--simulate", options.simulate, _("Talk to the built-in simulated controller instead of hidraw"));
  app.add_option("--sim-scenario", options.scenario,
                 FormatText(_("What the simulated controller does: %s"), SimScenarioNames().c_str()))
      ->check(NotEmpty())
      ->check([](const std::string& name) {
        return SimScenarioFromName(name) ? std::string() : FormatText(_("one of %s"), SimScenarioNames().c_str());
      })
      ->needs(simulate);
  app.add_option("--sim-count", options.simCount,
                 _("How many simulated controllers are attached (sim-1, sim-2, ...); a scenario other than "
                   "absent and late applies to sim-1"))
      ->type_name(_("N"))
      ->check(NotEmpty())
      ->check(CLI::Range(1, kMaxSimulatedControllers))
      ->needs(simulate);
  app.add_flag("-v,--verbose", options.verbose, _("Also print the diagnostic lines (to stderr)"));
  AddPathOption(app, "--trace", options.trace,
                _("Record everything the command exchanges with the controllers in FILE (JSON Lines), as it "
                   "happens: the report to send when an update fails"))
      ->type_name(_("FILE"));
  AddPathOption(app, "--replay", options.replay,
                _("Run the command against the controllers recorded in TRACE: each request must be the "
                   "recorded one; time is the trace's"))
      ->type_name(_("TRACE"))
      ->excludes(simulate);

  CLI::App* list = app.add_subcommand("list", _("List the controllers in boot mode"));
  list->add_flag("--json", listOptions.json, _("Print JSON"));
  AddListManifest(*list, options.manifest);

  CLI::App* info = app.add_subcommand("info", _("Show an image's header and whether the file is complete"));
  AddImageArgument(*info, infoOptions.image)->required();
  info->add_flag("--json", infoOptions.json, _("Print JSON"));

  CLI::App* check = app.add_subcommand("check", _("Compare the controller's flash with an image by CRC; writes nothing"));
  AddImageOrManifest(*check, checkOptions.image, options.manifest);
  check->add_flag("--json", checkOptions.json, _("Print JSON"));
  CLI::Option* checkDevice = check->add_option("--device", checkOptions.device, _(kDeviceHelp))
                                 ->type_name(_("LOCATION|NODE"))
                                 ->check(NotEmpty());
  check->add_flag("--all", checkOptions.all, _("Compare every controller attached, all at once"))
      ->excludes(checkDevice);

  CLI::App* flash = app.add_subcommand("flash", _("Update the controller with an image"));
  AddImageOrManifest(*flash, flashOptions.image, options.manifest);
  flash->add_flag("-y,--yes", flashOptions.assumeYes, _("Update without asking for confirmation"));
  flash->add_flag("-q,--quiet", flashOptions.quiet, _("Print only the result: no progress and no final line"));
  flash->add_option("--wait", waitSeconds, _("Wait up to SECONDS for a controller to be plugged in"))
      ->type_name(_("SECONDS"))
      ->check(NotEmpty())
      ->check(CLI::Range(0, 3600));
  CLI::Option* flashDevice = flash->add_option("--device", flashOptions.device, _(kDeviceHelp))
                                 ->type_name(_("LOCATION|NODE"))
                                 ->check(NotEmpty());
  flash->add_flag("--all", flashOptions.all,
                  _("Update every controller attached, all at once (one confirmation; a summary line each)"))
      ->excludes(flashDevice);
  flash->add_flag("--json", flashOptions.json, _("Print the summary as JSON (one object per controller)"));
  CLI::Option* watch =
      flash->add_flag("--watch", flashOptions.watch,
                      _("A station: update every controller in boot mode as it is plugged in, until Ctrl-C"))
          ->excludes(flashDevice)
          ->excludes("--all")
          ->excludes("--wait");
  int count = 0;
  flash->add_option("--count", count, _("With --watch: end once N controllers have finished"))
      ->type_name(_("N"))
      ->check(NotEmpty())
      ->check(CLI::Range(1, 1000000))
      ->needs(watch);
  AddPathOption(*flash, "--log", flashOptions.log,
                _("With --watch: append one JSON line per finished controller to FILE, each synced to the disk"))
      ->type_name(_("FILE"))
      ->needs(watch);

  TranslateHelpLabels(app);
  TranslateParseErrors(app, language);
  try {
    app.parse(environment.Argc(), environment.Argv());
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);  // prints the help, the version or the error
    return code == 0 ? kExitSuccess : kExitUsage;
  }

  // Under --json, stdout is the document's alone: every line for a person goes to stderr.
  if (listOptions.json || infoOptions.json || checkOptions.json || flashOptions.json) console.KeepStdoutForDocument();
  const CommandContext context{console, language, options.verbose};
  const std::filesystem::path& image = info->parsed()    ? infoOptions.image
                                       : check->parsed() ? checkOptions.image
                                                         : flashOptions.image;
  // Every file the run reads or writes, known before anything is opened for writing or sent.
  std::vector<RunFile> files = {
      {image, FileAccess::Read, N_("the image")},
      {options.manifest, FileAccess::Read, N_("the manifest")},
      {options.replay, FileAccess::Read, N_("the replayed trace (--replay)")},
      {flashOptions.log, FileAccess::Write, N_("the log (--log)")},
      {options.trace, FileAccess::Write, N_("the trace (--trace)")},
  };
  for (std::filesystem::path& listed : ManifestImagePaths(options.manifest))
    files.push_back({std::move(listed), FileAccess::Read, N_("the manifest's image")});
  if (const std::optional<std::string> refusal = RefuseRunFiles(files)) {
    console.Err(FormatText(_("ombrix-update: %s"), refusal->c_str()));
    return kExitUsage;
  }
  if (!flashOptions.log.empty() && !TakesStationRecords(flashOptions.log)) {
    console.Err(FormatText(_("ombrix-update: the log (--log) %s is there and is no station's log (its last line is "
                             "not a station record): nothing was done; give a new file, or a log a station wrote."),
                           ShownPath(flashOptions.log).c_str()));
    return kExitUsage;
  }
  // info touches no controller; with --trace its trace holds the image and the outcome, and
  // under --replay the trace is read and the run checked against it as for any command.
  if (info->parsed() && options.trace.empty() && options.replay.empty()) return RunInfo(context, infoOptions);
  TraceOptions traceOptions{.trace = options.trace, .replay = options.replay,
                            .arguments = std::vector<std::string>(environment.Argv() + 1,
                                                                  environment.Argv() + environment.Argc()),
                            .image = image};
  // Under --replay the trace stands in for the controllers.
  std::unique_ptr<DeviceSource> system = options.replay.empty() ? MakeSource(options) : nullptr;
  return RunTraced(console, traceOptions, std::move(system), [&](DeviceSource& source) -> int {
    if (info->parsed()) return RunInfo(context, infoOptions);
    if (list->parsed()) return RunListWithManifest(context, source, listOptions, options.manifest);
    flashOptions.wait = std::chrono::seconds{waitSeconds};
    if (count > 0) flashOptions.count = count;
    if (flashOptions.watch) {
      // Each controller is given its own entry as it arrives.
      std::optional<ombrix::FirmwareManifest> manifest;
      if (!options.manifest.empty()) {
        manifest = LoadManifest(context, options.manifest);
        if (!manifest) return kExitUsage;
        flashOptions.manifest = &*manifest;
        flashOptions.manifestPath = options.manifest;
      }
      return RunStation(context, source, flashOptions);
    }
    if (!options.manifest.empty()) {
      const bool checking = check->parsed();
      if (const int code = TakeImageFromManifest(context, source, options.manifest,
                                                 checking ? checkOptions.device : flashOptions.device,
                                                 checking ? checkOptions.all : flashOptions.all, !checking,
                                                 checking ? std::chrono::seconds{0} : flashOptions.wait,
                                                 checking ? checkOptions.image : flashOptions.image,
                                                 checking ? checkOptions.checkedImage : flashOptions.checkedImage))
        return code;
    }
    if (check->parsed()) return RunCheck(context, source, checkOptions);
    return RunFlash(context, source, flashOptions);
  });
}

}  // namespace

int main(int argc, char** argv) {
  ProgramEnvironment environment(argc, argv);
  Console console;
  // What a command did not expect (a fault of ours, memory running out) ends it with a message
  // and a code of its own, never with an abort.
  try {
    const int code = Run(environment, console);
    // Under --json the document is the result: one that did not reach standard output in full
    // (a full disk, a closed pipe) is not a success, whatever the command did.
    if (const std::optional<std::string> failure = console.DocumentFailure())
      console.Err(FormatText(_("ombrix-update: standard output cannot be written (%s): the JSON is missing or cut "
                               "short; write it to a file or a pipe that takes it."),
                             failure->c_str()));
    return ExitCodeAfterDocuments(console, code);
  } catch (const std::exception& error) {
    console.Err(FormatText(_("ombrix-update: stopped by an unexpected error: %s"), ombrix::ValidUtf8(error.what()).c_str()));
  } catch (...) {
    console.Err(_("ombrix-update: stopped by an unexpected error"));
  }
  return kExitUnexpected;
}
