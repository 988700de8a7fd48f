#pragma once
// --manifest: the image for the controllers a command takes, chosen from a firmware manifest
// (docs/manifest.md) by the product id each reports, and checked against its entry (SHA-256 of
// the whole file, the header's product id and version) before the command goes on with it as
// if the user had named the file.
#include <filesystem>
#include <optional>
#include <string>

#include "cli/commands/commands.h"
#include "cli/station/station.h"
#include "firmware/image_bytes.h"
#include "manifest/firmware_manifest.h"

namespace ombrix::cli {

// Reads and checks the manifest at `path`. nullopt after saying on stderr why it cannot be
// used (kExitUsage is then the command's code).
std::optional<FirmwareManifest> LoadManifest(const CommandContext& context, const std::filesystem::path& path);

struct ManifestImage {
  int exitCode = 0;               // not 0: the command ends with it, the reason printed
  std::filesystem::path image{};  // the checked image, when exitCode is 0 (an absolute path)
  ImageBytes bytes{};             // and its bytes as read and checked: the command uses these
};

// The newest image in the manifest at `manifestPath` for the controller flash or check would
// take (`device` as --device has it; with `all`, every controller attached: they must all be
// given the same image; with `updating` too, they must be told apart after their restart, or
// none is asked anything). Asks each its product id and version, and notes on stderr a
// controller that already runs the chosen version (it may still be reinstalled).
ManifestImage ChooseManifestImage(const CommandContext& context, DeviceSource& source,
                                  const std::filesystem::path& manifestPath, const std::string& device, bool all,
                                  bool updating);

// flash --watch --manifest: the checked image of the newest entry for the product id
// `controller` reports, or why it gets none (it does not answer, the manifest has nothing for
// it, or the entry's file is missing or does not match it). Opens the controller and closes it
// again; says nothing itself.
ImageChoice ManifestImageFor(const FirmwareManifest& manifest, const std::filesystem::path& manifestPath,
                             HidBackend& hid, const AttachedController& controller);

}  // namespace ombrix::cli
