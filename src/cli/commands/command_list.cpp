// The commands of ombrix-update, in the order --help lists them.
#include "cli/commands/command.h"

#include <array>

#include "cli/commands/not_empty.h"
#include "cli/files/manifest_files.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

// Ties the command makers to their names and help in one constant table, and gives commands that
// share an image, a manifest or --device one common way to declare them.
constexpr const char* kDeviceHelp =
    N_("The controller to use: its location as list shows it (1-3.2), or its node (/dev/hidraw3)");

// The size is written out: a fifth row needs it raised to compile, and a size above the row count
// would leave an entry with a null maker.
const std::array<CommandEntry, 4> kCommands{{
    {"list", N_("List the controllers in boot mode"), MakeListCommand},
    {"info", N_("Show an image's header and whether the file is complete"), MakeInfoCommand},
    {"check", N_("Compare the controller's flash with an image by CRC; writes nothing"), MakeCheckCommand},
    {"flash", N_("Update the controller with an image"), MakeFlashCommand},
}};

}  // namespace

std::span<const CommandEntry> Commands() { return kCommands; }

CommandFiles ImageAndManifestFiles(const std::filesystem::path& image, const std::filesystem::path& manifest) {
  // Both go in unconditionally, so a path the user did not give stands here as an empty one.
  CommandFiles files{.named = {{image, FileAccess::Read, N_("the image")},
                               {manifest, FileAccess::Read, N_("the manifest")}}};
  for (std::filesystem::path& listed : ManifestImagePaths(manifest))
    files.listed.push_back({std::move(listed), FileAccess::Read, N_("the manifest's image")});
  return files;
}

CLI::Option* AddDeviceOption(CLI::App& command, std::string& device) {
  // An empty value is refused because RunCheck reads an empty device as no choice and would take
  // the first controller. Parsing writes into the caller's string, which must outlive it.
  return command.add_option("--device", device, _(kDeviceHelp))->type_name(_("LOCATION|NODE"))->check(NotEmpty());
}

}  // namespace ombrix::cli
