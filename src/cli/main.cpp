// ombrix-update: the Linux command line front end. The update itself is the portable core's,
// the same the Windows dialog runs; this file only reads the command line.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cli/commands/command.h"
#include "shared/build_info.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/flag_values.h"
#include "cli/commands/program_help.h"
#include "cli/commands/manifest_option.h"
#include "cli/commands/not_empty.h"
#include "cli/files/run_files.h"
#include "cli/controllers/system_source.h"
#include "cli/terminal/language.h"
#include "cli/terminal/program_environment.h"
#include "cli/trace/kept_traces.h"
#include "cli/trace/trace_run.h"
#include "cli/controllers/simulated_source.h"
#include "cli/translation/parser_words.h"
#include "cli/translation/translate.h"
#include "firmware/utf8_text.h"

namespace {

using namespace ombrix;
using namespace ombrix::cli;

// N_ only marks the text for translation, because this constant exists before a language is
// chosen; Run translates it with _.
constexpr const char* kDescription = N_(
    "Rewrites the firmware of a controller in boot mode (its HID boot loader, on hidraw).\n"
    "It compares the flash with the image block by block by CRC-16, rewrites only the blocks\n"
    "that differ, verifies every block, restarts the controller and checks the version it\n"
    "comes back with. Texts follow the locale (zh_CN: Chinese).");

// The options before the command, which every command may take.
struct GlobalOptions {
  bool simulate = false;
  std::string scenario = "ready";
  int simCount = 1;
  bool verbose = false;
  // --trace FILE, --replay TRACE.
  std::filesystem::path trace;
  std::filesystem::path replay;
  bool noKeepTrace = false;  // --no-keep-trace
};

// The built-in simulated controller, or the controllers of this machine.
std::unique_ptr<DeviceSource> MakeSource(const GlobalOptions& options) {
  // The dereference relies on the check of --sim-scenario, which has already refused unknown names
  // during parsing.
  if (options.simulate)
    return std::make_unique<SimulatedSource>(*SimScenarioFromName(options.scenario), options.simCount);
  return MakeSystemSource();
}

int Run(ProgramEnvironment& environment, Console& console) {
  const ombrix::TextSet language = StartTranslation(TextSetFromEnvironment());
  GlobalOptions options;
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
      ->type_name(_("SCENARIO"))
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
  app.add_flag("--no-keep-trace", options.noKeepTrace,
               _("Keep no trace of this run in the cache folder (flash and check keep one of their last runs "
                 "by themselves; OMBRIX_KEEP_TRACE=0 does the same)"));

  // Each command declares its own options; the one given is the one that runs.
  std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands;
  for (const CommandEntry& entry : Commands()) {
    CLI::App* subcommand = app.add_subcommand(entry.name, _(entry.help));
    std::unique_ptr<Command> command = entry.make();
    command->Declare(*subcommand);
    commands.emplace_back(subcommand, std::move(command));
  }

  RefuseFlagValues(app);
  TranslateHelpLabels(app);
  TranslateParseErrors(app, language);
  try {
    app.parse(environment.Argc(), environment.Argv());
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);  // prints the help, the version or the error
    return code == 0 ? kExitSuccess : kExitUsage;
  }

  const auto given = std::ranges::find_if(commands, [](const auto& command) { return command.first->parsed(); });
  if (given == commands.end()) return kExitUsage;  // require_subcommand(1) leaves none out
  Command& command = *given->second;

  // Under --json, stdout is the document's alone: every line for a person goes to stderr.
  if (command.PrintsDocument()) console.KeepStdoutForDocument();
  const CommandContext context{console, language, options.verbose};
  // Every file the run reads or writes, known before anything is opened for writing or sent.
  CommandFiles commandFiles = command.Files();
  std::vector<RunFile> files = std::move(commandFiles.named);
  files.push_back({options.replay, FileAccess::Read, N_("the replayed trace (--replay)")});
  files.insert(files.end(), commandFiles.written.begin(), commandFiles.written.end());
  files.push_back({options.trace, FileAccess::Write, N_("the trace (--trace)")});
  files.insert(files.end(), commandFiles.listed.begin(), commandFiles.listed.end());
  if (const std::optional<std::string> refusal = RefuseRunFiles(files)) {
    console.Err(FormatText(_("ombrix-update: %s"), refusal->c_str()));
    return kExitUsage;
  }
  if (const int code = command.CheckFiles(context)) return code;
  if (options.trace.empty() && options.replay.empty())
    if (const std::optional<int> code = command.RunAlone(context)) return *code;
  TraceOptions traceOptions{.trace = options.trace, .replay = options.replay,
                            .arguments = std::vector<std::string>(environment.Argv() + 1,
                                                                  environment.Argv() + environment.Argc()),
                            .image = command.Image(),
                            // A replay is a trace already: it keeps none.
                            .keep = command.KeepsTrace() && !options.noKeepTrace && options.replay.empty() &&
                                    KeepingAllowed(std::getenv(kKeepVariable))};
  // Under --replay the trace stands in for the controllers.
  std::unique_ptr<DeviceSource> system = options.replay.empty() ? MakeSource(options) : nullptr;
  return RunTraced(console, traceOptions, std::move(system),
                   [&](DeviceSource& source) -> int { return command.Run(context, source); });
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
