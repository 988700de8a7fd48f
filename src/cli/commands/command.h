#pragma once
// A command of ombrix-update as one unit: it declares its own options and arguments, their
// help lines with them, on its subcommand, and runs once the command line is read. main.cpp
// knows the list of them (Commands()) and the options every command takes, nothing of a
// command's own. Adding a command is its file and a line in command_list.cpp.
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/files/run_files.h"

namespace ombrix::cli {

// The files of a command, in the order the run's check takes them (run_files.h).
struct CommandFiles {
  std::vector<RunFile> named{};   // read, as the user named them (the image, the manifest)
  std::vector<RunFile> written{};  // written (the log)
  std::vector<RunFile> listed{};   // read because a named file lists them (a manifest's images)
};

class Command {
 public:
  virtual ~Command() = default;

  // Its options and arguments, on `command`, its own subcommand.
  virtual void Declare(CLI::App& command) = 0;

  // Once parsed: true when --json was given, so that stdout is the document's alone.
  virtual bool PrintsDocument() const = 0;
  // The image it names (the trace's header describes it).
  virtual std::filesystem::path Image() const { return {}; }
  // Every file it reads or writes, for the one check of a run's files (run_files.h) before
  // anything is opened for writing or sent.
  virtual CommandFiles Files() const = 0;
  // What it checks of its files beyond that, before anything is opened for writing or sent:
  // kExitSuccess, or the code to end with, the reason said.
  virtual int CheckFiles(const CommandContext& /*context*/) const { return kExitSuccess; }

  // Whether a trace of its run is kept by itself (kept_traces.h): a command that updates or
  // compares a controller, whose failure someone may need to see.
  virtual bool KeepsTrace() const { return false; }

  // A command that touches no controller runs here when nothing is traced or replayed; nullopt
  // for one that needs the controllers.
  virtual std::optional<int> RunAlone(const CommandContext& /*context*/) { return std::nullopt; }
  // Runs on the controllers of `source`. The exit code (exit_codes.h).
  virtual int Run(const CommandContext& context, DeviceSource& source) = 0;
};

struct CommandEntry {
  const char* name;
  const char* help;  // N_(): translated when the command is declared
  std::unique_ptr<Command> (*make)();
};

// Each command's maker, one per command unit (list_command.cpp, ...).
std::unique_ptr<Command> MakeListCommand();
std::unique_ptr<Command> MakeInfoCommand();
std::unique_ptr<Command> MakeCheckCommand();
std::unique_ptr<Command> MakeFlashCommand();

// The commands, in the order --help lists them.
std::span<const CommandEntry> Commands();

// The files of a command that reads IMAGE or --manifest (and what the manifest lists).
CommandFiles ImageAndManifestFiles(const std::filesystem::path& image, const std::filesystem::path& manifest);

// --device, as check and flash take it.
CLI::Option* AddDeviceOption(CLI::App& command, std::string& device);

}  // namespace ombrix::cli
