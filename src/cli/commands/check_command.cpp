// check IMAGE: the comparison of the update's first pass, alone. The image is read once and the
// controller checked against it as an update's check does; then every block of the image is
// compared with the controller's flash by CRC. Nothing is erased or written, and the boot
// loader is not told that an update begins. --device takes another controller than the
// first, --all every one, compared at once.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>
#include <nlohmann/json.hpp>

#include "cli/commands/command.h"
#include "cli/commands/manifest_option.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/preflight_notes.h"
#include "cli/commands/run_image.h"
#include "cli/controllers/controller_selection.h"
#include "cli/controllers/controller_update.h"
#include "cli/terminal/json_output.h"
#include "cli/terminal/terminal_ports.h"
#include "device/flash_commands.h"
#include "firmware/firmware_image.h"
#include "shared/version_text.h"
#include "update/block_walk.h"
#include "update/outcome_texts.h"

namespace ombrix::cli {
namespace {

// Progress that goes nowhere: the check draws no bar and starts no update.
class NoProgress final : public ProgressSink {
 public:
  void SetProgress(int, const ProgressDetail&) override {}
};

// One controller's check and comparison, on its own console (held until it is its turn to
// print, with --all) and sinks.
struct CheckedController {
  CheckedController(const CommandContext& shared, Console& out, DeviceSource& source, bool json, DeviceChoice choice)
      : context{out, shared.texts, shared.verbose},
        toStderr(json),
        texts(out, shared.texts, shared.verbose),
        notices(out, json),
        update(source.Hid(), source.Time(), progress, notices, std::move(choice)) {}

  // The check against the image; when it stops, its text and note are written and its exit code
  // returned.
  int Examine(const RunImage& image, const std::filesystem::path& asGiven) {
    const PreflightOutcome& checked = update.Check(image.path, image.bytes);
    if (update.Passed()) return kExitSuccess;
    if (const std::optional<std::string> text = ShownPreflightText(checked, texts))
      PrintText(context.console, toStderr, *text);
    ExplainPreflight(context, checked, asGiven);
    return ExitCodeFor(checked);
  }

  // Compares the blocks of the controller whose check passed; `result` receives what check
  // prints for it.
  int Compare(bool json);

  const CommandContext context;
  const bool toStderr;
  TerminalTexts texts;
  NoProgress progress;
  TerminalNotices notices;
  ControllerUpdate update;
  int exitCode = kExitSuccess;
  std::string result;
};

int CheckedController::Compare(bool json) {
  const PreflightOutcome& checked = update.Checked();
  const FirmwareHeader& header = checked.header;
  const std::uint32_t controllerVersion = checked.deviceVersion;
  const UpdateJob& job = *update.Job();
  FirmwareImage image(job.image);
  FlashCommands commands(update.Link(), image);

  std::vector<Block> differing;
  std::uint64_t bytesToRewrite = 0;
  const std::optional<BlockDifference> stopped =
      CompareBlocks(commands, job.device, header.imageSize, [&](const Block& block) {
        differing.push_back(block);
        bytesToRewrite += block.length;
        return true;
      });
  if (stopped) {
    if (stopped->result.kind == BlockEnd::ImageUnreadable) {
      PrintText(context.console, toStderr, kFirmwareFileErrorText);
    } else {  // its exchange failed; the notices have printed "crc error"
      const unsigned block = static_cast<unsigned>(stopped->block.index);
      context.console.Err(stopped->result.exchange.kind == ExchangeEnd::Gone
                              ? FormatText(_("The comparison stopped at block %u: the controller is gone (unplugged?)."), block)
                              : FormatText(_("The comparison stopped at block %u: the controller did not answer."), block));
      context.console.Err(_("Nothing was written: check only reads, so the controller is as it was. Check the cable "
                            "and the USB port, then run the same check again."));
    }
    return kExitUpdateFailed;
  }
  const std::uint32_t blocks = BlockCount(header.imageSize);

  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const Block& block : differing)
      list.push_back({{"block", block.index}, {"address", block.address}, {"length", block.length}});
    const nlohmann::json out = {
        {"controllerVersion", FormatVersionValue(controllerVersion)},
        {"imageVersion", FormatVersionWithBeta(header.version, header.beta)},
        {"blocks", blocks},
        {"differing", list},
        {"bytesToRewrite", bytesToRewrite},
    };
    result = JsonText(out);
    return kExitSuccess;
  }
  std::string text = FormatText(_("controller %s, image %s\n"), FormatVersionValue(controllerVersion).c_str(),
                                FormatVersionWithBeta(header.version, header.beta).c_str());
  for (const Block& block : differing) {
    char line[80];
    std::snprintf(line, sizeof line, _("block %4u  at 0x%06x  %4u bytes  differs\n"), block.index, block.address,
                  static_cast<unsigned>(block.length));
    text += line;
  }
  if (differing.empty())
    text += FormatText(_("all %u blocks match the image"), blocks);
  else
    text += FormatText(_("%zu of %u blocks differ (%llu bytes to rewrite)"), differing.size(), blocks,
                       static_cast<unsigned long long>(bytesToRewrite));
  result = text;
  return kExitSuccess;
}

// One controller of --all: its console holds its lines until it is its turn to print.
struct HeldCheck {
  HeldCheck(const CommandContext& shared, DeviceSource& source, bool json, const AttachedController& attached)
      : controller(attached), checked(shared, console, source, json, ChoiceOf(attached)) {}
  const AttachedController controller;
  Console console{Console::Held{}};
  CheckedController checked;
};

// --all: every controller's check in turn on this thread, then
// their comparisons at once, one thread each, as flash --all updates them. What each one says
// comes out afterwards, one controller after the other under its location, in the order of
// the search; the JSON is one array of them.
int CheckAll(const CommandContext& context, DeviceSource& source, const CheckOptions& options) {
  const Selection selection = SelectControllers(context, source, {}, SelectionScope{.all = true});
  if (selection.controllers.empty()) return selection.exitCode;
  const RunImage image = LoadRunImage(context, options.json, options.image, options.checkedImage);
  if (!image.Usable()) return image.exitCode;
  std::vector<std::unique_ptr<HeldCheck>> checks;
  for (const AttachedController& controller : selection.controllers) {
    checks.push_back(std::make_unique<HeldCheck>(context, source, options.json, controller));
    CheckedController& one = checks.back()->checked;
    one.exitCode = one.Examine(image, options.image);
  }
  {
    std::vector<std::jthread> comparisons;
    for (const auto& check : checks) {
      CheckedController& one = check->checked;
      if (one.exitCode != kExitSuccess) continue;
      const auto compare = [&one, json = options.json] { one.exitCode = one.Compare(json); };
      try {
        comparisons.emplace_back(compare);
      } catch (const std::system_error&) {
        compare();  // no thread to be had: compared here, after the others
      }
    }
  }  // every comparison has ended here

  nlohmann::json all = nlohmann::json::array();
  int worst = kExitSuccess;
  for (const auto& check : checks) {
    const AttachedController& controller = check->controller;
    const int exitCode = check->checked.exitCode;
    if (!options.json) context.console.Out(DisplayName(controller) + ":");
    check->console.ReplayInto(context.console);
    if (exitCode != kExitSuccess) worst = std::max<int>(worst, exitCode == kExitUsage ? kExitUsage : kExitUpdateFailed);
    if (!options.json) {
      if (exitCode == kExitSuccess) context.console.Out(check->checked.result);
      continue;
    }
    nlohmann::json entry =
        exitCode == kExitSuccess ? nlohmann::json::parse(check->checked.result) : nlohmann::json::object();
    entry["location"] = controller.location.empty() ? nlohmann::json(nullptr) : nlohmann::json(controller.location);
    entry["path"] = controller.path;
    entry["compared"] = exitCode == kExitSuccess;
    all.push_back(std::move(entry));
  }
  if (options.json) WriteJsonDocument(context.console, all);
  return worst;
}

}  // namespace

int RunCheck(const CommandContext& context, DeviceSource& source, const CheckOptions& options) {
  if (options.all) return CheckAll(context, source, options);
  // With --json, stdout carries the JSON alone; the core's texts go to stderr.
  DeviceChoice choice;
  if (!options.device.empty()) {
    const Selection asked = SelectControllers(context, source, options.device, SelectionScope{});
    if (asked.controllers.empty()) return asked.exitCode;
    choice = ChoiceOf(asked.controllers.front());
  }
  const RunImage image = LoadRunImage(context, options.json, options.image, options.checkedImage);
  if (!image.Usable()) return image.exitCode;
  CheckedController one(context, context.console, source, options.json, std::move(choice));
  int exitCode = one.Examine(image, options.image);
  if (exitCode == kExitSuccess) exitCode = one.Compare(options.json);
  if (exitCode == kExitSuccess) options.json ? context.console.Document(one.result) : context.console.Out(one.result);
  return exitCode;
}

namespace {

class CheckCommand final : public Command {
 public:
  void Declare(CLI::App& command) override {
    AddImageOrManifest(command, options_.image, manifest_);
    command.add_flag("--json", options_.json, _("Print JSON"));
    CLI::Option* device = AddDeviceOption(command, options_.device);
    command.add_flag("--all", options_.all, _("Compare every controller attached, all at once"))->excludes(device);
  }
  bool PrintsDocument() const override { return options_.json; }
  std::filesystem::path Image() const override { return options_.image; }
  bool KeepsTrace() const override { return true; }
  CommandFiles Files() const override { return ImageAndManifestFiles(options_.image, manifest_); }
  int Run(const CommandContext& context, DeviceSource& source) override {
    if (!manifest_.empty()) {
      if (const int code = TakeImageFromManifest(context, source, manifest_, options_.device, options_.all,
                                                 /*updating=*/false, std::chrono::seconds{0}, options_.image,
                                                 options_.checkedImage))
        return code;
    }
    return RunCheck(context, source, options_);
  }

 private:
  CheckOptions options_;
  std::filesystem::path manifest_;
};

}  // namespace

std::unique_ptr<Command> MakeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace ombrix::cli
