// The IMAGE argument and --manifest option of list, check and flash, and their handling.
#include "cli/commands/manifest_option.h"

#include "cli/controllers/controller_wait.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/manifest_choice.h"
#include "cli/commands/not_empty.h"
#include "cli/terminal/utf8_path.h"
#include "cli/translation/translate.h"
#include "device/device_search.h"

namespace ombrix::cli {
namespace {

// The positional's name, shown in the language started (help_layout.h).
constexpr const char* kImageName = N_("IMAGE");
// The help texts are only marked with N_ here, since constants are set before a language is
// chosen; _() translates them where the options are added.
constexpr const char* kImageHelp = N_("Firmware image (.dat)");
constexpr const char* kManifestHelp =
    N_("Take the newest image for the controller's product id from this firmware manifest (JSON), checked "
    "against its SHA-256 and header; instead of IMAGE");
constexpr const char* kListManifestHelp =
    N_("Also show the newest version in this firmware manifest (JSON) for each controller");
// CLI11 completes this to "IMAGE or --manifest is required".
constexpr char kOneOfThem[] = "IMAGE or --manifest";

}  // namespace

// The callback keeps a reference to `image` and writes it during parsing, so the path must outlive
// the parse. The check comes first: an empty value is refused and never reaches `image`.
CLI::Option* AddImageArgument(CLI::App& command, std::filesystem::path& image) {
  return command.add_option_function<std::string>(
      kImageName, [&image](const std::string& utf8) { image = PathFromUtf8(utf8); }, _(kImageHelp))
      ->check(NotEmpty());
}

CLI::Option* AddPathOption(CLI::App& command, const std::string& name, std::filesystem::path& path,
                           const std::string& help) {
  return command.add_option_function<std::string>(
      name, [&path](const std::string& utf8) { path = PathFromUtf8(utf8); }, help)
      ->check(NotEmpty());
}

void AddImageOrManifest(CLI::App& command, std::filesystem::path& image, std::filesystem::path& manifest) {
  CLI::Option* imageOption = AddImageArgument(command, image);
  CLI::Option* manifestOption =
      AddPathOption(command, "--manifest", manifest, _(kManifestHelp))->type_name(_("PATH"))->excludes(imageOption);
  // excludes() refuses both together, but neither option can be marked required alone, so the case
  // of none is caught here, after parsing. A CLI11 command holds one such callback: setting
  // another on the same command would drop this check.
  command.callback([imageOption, manifestOption] {
    if (imageOption->count() == 0 && manifestOption->count() == 0) throw CLI::RequiredError(kOneOfThem);
  });
}

void AddListManifest(CLI::App& command, std::filesystem::path& manifest) {
  AddPathOption(command, "--manifest", manifest, _(kListManifestHelp))->type_name(_("PATH"));
}

int TakeImageFromManifest(const CommandContext& context, DeviceSource& source, const std::filesystem::path& manifest,
                          const std::string& device, bool all, bool updating, std::chrono::seconds wait,
                          std::filesystem::path& image, ImageBytes& bytes) {
  // Whether a controller came is not looked at here: the selection in ChooseManifestImage finds
  // out, and its exit code ends the command if there is none.
  if (wait.count() > 0) {
    source.StartWatching();
    WaitForController(source, source.Hid(), context.console, wait);
  }
  const ManifestImage chosen = ChooseManifestImage(context, source, manifest, device, all, updating);
  // On failure the caller's `image` and `bytes` are left untouched; the reason has already been
  // printed.
  if (chosen.exitCode != kExitSuccess) return chosen.exitCode;
  image = chosen.image;
  bytes = chosen.bytes;
  return kExitSuccess;
}

int RunListWithManifest(const CommandContext& context, DeviceSource& source, ListOptions options,
                        const std::filesystem::path& manifest) {
  // An empty path means the option was not given, as NotEmpty() refuses an empty value on the
  // command line.
  if (manifest.empty()) return RunList(context, source, options);
  const std::optional<FirmwareManifest> read = LoadManifest(context, manifest);
  if (!read) return kExitUsage;
  // `options` is this function's own copy, so the pointer can be set without touching the
  // caller's. It points into `read`, which must live until RunList returns.
  options.manifest = &*read;
  return RunList(context, source, options);
}

}  // namespace ombrix::cli
