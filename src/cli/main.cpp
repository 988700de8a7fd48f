// ombrix-update: the Linux command line front end. The update itself is the portable core's,
// the same the Windows dialog runs; this file only reads the command line.
#include <CLI/CLI.hpp>

#include <csignal>
#include <memory>

#include "cli/commands.h"
#include "cli/build_info.h"
#include "cli/exit_codes.h"
#include "cli/hidraw_source.h"
#include "cli/language.h"
#include "cli/simulated_source.h"
#include "cli/translation/help_labels.h"
#include "cli/translation/translate.h"

namespace {

using namespace ombrix::cli;

constexpr const char* kDescription = N_(
    "Rewrites the firmware of a controller in boot mode (its HID boot loader, on hidraw).\n"
    "It compares the flash with the image block by block by CRC-16, rewrites only the blocks\n"
    "that differ, verifies every block, restarts the controller and checks the version it\n"
    "comes back with. Texts follow the locale (zh_CN: Chinese).");

constexpr const char* kDeviceHelp =
    N_("The controller to use: its location as list shows it (1-3.2), or its node (/dev/hidraw3)");

struct Options {
  bool simulate = false;
  std::string scenario = "ready";
  int simCount = 1;
  bool verbose = false;
  bool json = false;
  std::string image;
  bool assumeYes = false;
  bool quiet = false;
  int waitSeconds = 0;
  std::string device;
  bool all = false;
};

// The built-in simulated controller, or the hidraw nodes of this machine.
std::unique_ptr<DeviceSource> MakeSource(const Options& options) {
  if (options.simulate)
    return std::make_unique<SimulatedSource>(*SimScenarioFromName(options.scenario), options.simCount);
  return std::make_unique<HidrawSource>();
}

}  // namespace

int main(int argc, char** argv) {
  const ombrix::TextSet language = StartTranslation(TextSetFromEnvironment());
  Options options;
  CLI::App app{_(kDescription), "ombrix-update"};
  app.set_version_flag("--version", VersionLine("ombrix-update"));
  app.require_subcommand(1);
  app.fallthrough();  // the options below may also stand after the command
  app.footer(_(kExitCodeHelp));
  CLI::Option* simulate =
      app.add_flag("--simulate", options.simulate, _("Talk to the built-in simulated controller instead of hidraw"));
  app.add_option("--sim-scenario", options.scenario,
                 FormatText(_("What the simulated controller does: %s"), kSimScenarioNames))
      ->check([](const std::string& name) {
        return SimScenarioFromName(name) ? std::string() : FormatText(_("one of %s"), kSimScenarioNames);
      })
      ->needs(simulate);
  app.add_option("--sim-count", options.simCount,
                 _("How many simulated controllers are attached (sim-1, sim-2, ...); a scenario other than "
                   "absent and late applies to sim-1"))
      ->type_name("N")
      ->check(CLI::Range(1, kMaxSimulatedControllers))
      ->needs(simulate);
  app.add_flag("-v,--verbose", options.verbose, _("Also print the diagnostic lines (to stderr)"));

  CLI::App* list = app.add_subcommand("list", _("List the controllers in boot mode"));
  list->add_flag("--json", options.json, _("Print JSON"));

  CLI::App* info = app.add_subcommand("info", _("Show an image's header and whether the file is complete"));
  info->add_option("IMAGE", options.image, _("Firmware image (.dat)"))->required();
  info->add_flag("--json", options.json, _("Print JSON"));

  CLI::App* check = app.add_subcommand("check", _("Compare the controller's flash with an image by CRC; writes nothing"));
  check->add_option("IMAGE", options.image, _("Firmware image (.dat)"))->required();
  check->add_flag("--json", options.json, _("Print JSON"));
  CLI::Option* checkDevice = check->add_option("--device", options.device, _(kDeviceHelp))->type_name("LOCATION|NODE");
  check->add_flag("--all", options.all, _("Compare every controller attached, one after the other"))
      ->excludes(checkDevice);

  CLI::App* flash = app.add_subcommand("flash", _("Update the controller with an image"));
  flash->add_option("IMAGE", options.image, _("Firmware image (.dat)"))->required();
  flash->add_flag("-y,--yes", options.assumeYes, _("Update without asking for confirmation"));
  flash->add_flag("-q,--quiet", options.quiet, _("Print only the result: no progress and no final line"));
  flash->add_option("--wait", options.waitSeconds, _("Wait up to SECONDS for a controller to be plugged in"))
      ->type_name("SECONDS")
      ->check(CLI::Range(0, 3600));
  CLI::Option* flashDevice = flash->add_option("--device", options.device, _(kDeviceHelp))->type_name("LOCATION|NODE");
  flash->add_flag("--all", options.all,
                  _("Update every controller attached, all at once (one confirmation; a summary line each)"))
      ->excludes(flashDevice);
  flash->add_flag("--json", options.json, _("Print the summary as JSON (one object per controller)"));

  TranslateHelpLabels(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);  // prints the help, the version or the error
    return code == 0 ? kExitSuccess : kExitUsage;
  }

  // Output into a pipe whose reader has gone (| head) must not end the program, least of all
  // in the middle of an update: the write fails and we go on.
  std::signal(SIGPIPE, SIG_IGN);
  Console console;
  const CommandContext context{console, language, options.verbose};
  if (info->parsed()) return RunInfo(context, options.image, options.json);
  const std::unique_ptr<DeviceSource> source = MakeSource(options);
  if (list->parsed()) return RunList(context, *source, options.json);
  if (check->parsed())
    return RunCheck(context, *source,
                    CheckOptions{.image = options.image, .json = options.json, .device = options.device, .all = options.all});
  FlashOptions flashOptions;
  flashOptions.image = options.image;
  flashOptions.assumeYes = options.assumeYes;
  flashOptions.quiet = options.quiet;
  flashOptions.wait = std::chrono::seconds{options.waitSeconds};
  flashOptions.device = options.device;
  flashOptions.all = options.all;
  flashOptions.json = options.json;
  return RunFlash(context, *source, flashOptions);
}
