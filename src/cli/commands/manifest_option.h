#pragma once
// The --manifest option of list, check and flash, and what the command line does with it
// before the command runs. Its help texts stand here, in one place.
#include <chrono>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands/commands.h"

namespace ombrix::cli {

// IMAGE (positional), taken as UTF-8 whatever the system's code page (utf8_path.h). Neither it
// nor a path option may be given empty (not_empty.h).
CLI::Option* AddImageArgument(CLI::App& command, std::filesystem::path& image);
// An option `name` whose value is a path, taken as UTF-8 as IMAGE is.
CLI::Option* AddPathOption(CLI::App& command, const std::string& name, std::filesystem::path& path,
                           const std::string& help);
// IMAGE (positional) or --manifest PATH on `command`: one of the two, not both.
void AddImageOrManifest(CLI::App& command, std::filesystem::path& image, std::filesystem::path& manifest);
// list's --manifest: the newest version available beside each controller.
void AddListManifest(CLI::App& command, std::filesystem::path& manifest);

// For check and flash (`updating`) given --manifest: waits for a controller first when `wait` is not 0,
// then puts the checked image from the manifest into `image`, and its bytes as read and
// checked into `bytes`. 0, or the code to end with.
int TakeImageFromManifest(const CommandContext& context, DeviceSource& source, const std::filesystem::path& manifest,
                          const std::string& device, bool all, bool updating, std::chrono::seconds wait,
                          std::filesystem::path& image, ImageBytes& bytes);

// list --manifest: reads the manifest (when given) and lists. The code to end with.
int RunListWithManifest(const CommandContext& context, DeviceSource& source, ListOptions options,
                        const std::filesystem::path& manifest);

}  // namespace ombrix::cli
