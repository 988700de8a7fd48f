#pragma once
// The image a run over several controllers gives every one of them (flash --all, the station):
// read once, or the one a manifest's check already holds, and refused once, before any
// controller is touched, as a single flash refuses it.
#include <filesystem>

#include "cli/commands/commands.h"
#include "firmware/image_bytes.h"
#include "ports/message_sink.h"

namespace ombrix::cli {

struct RunImage {
  std::filesystem::path path;  // absolute where it can be made so
  ImageBytes bytes;            // empty when refused
  int exitCode = 0;            // why it was refused
  bool Usable() const { return !bytes.Empty(); }
};

// `image` as given on the command line; `held`: the bytes a manifest's check read for it
// (empty: read it now). A refusal is told through `messages` (or the console's error output for
// a file that cannot be opened).
RunImage LoadRunImage(const CommandContext& context, MessageSink& messages, const std::filesystem::path& image,
                      const ImageBytes& held = {});

}  // namespace ombrix::cli
