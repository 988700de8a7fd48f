#pragma once
// The image of a flash (one controller, flash --all, the station): read once, or the one a
// manifest's check already holds, and refused once, before any controller is checked.
#include <filesystem>

#include "cli/commands/commands.h"
#include "firmware/image_bytes.h"

namespace ombrix::cli {

struct RunImage {
  std::filesystem::path path;  // absolute where it can be made so
  ImageBytes bytes;            // empty when refused
  int exitCode = 0;            // why it was refused
  bool Usable() const { return !bytes.Empty(); }
};

// `image` as given on the command line; `held`: the bytes a manifest's check read for it
// (empty: read it now). A refusal is printed as the dialog's box holds it (to stderr with
// `toStderr`), a file that cannot be opened described on stderr.
RunImage LoadRunImage(const CommandContext& context, bool toStderr, const std::filesystem::path& image,
                      const ImageBytes& held = {});

}  // namespace ombrix::cli
