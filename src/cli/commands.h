#pragma once
// The commands of ombrix-update. Each returns the exit code (exit_codes.h).
#include <chrono>
#include <filesystem>

#include "cli/console.h"
#include "cli/device_source.h"
#include "texts/localized_texts.h"

namespace ombrix::cli {

struct CommandContext {
  Console& console;
  TextSet texts;
  bool verbose = false;
};

// The controllers in boot mode, as the detection sees them: every interface 2 with the boot
// ids, the product id it reports and its version; '*' marks the one flash and check use.
int RunList(const CommandContext& context, DeviceSource& source, bool json);

// The image's header and whether the file holds all of it. No device is touched.
int RunInfo(const CommandContext& context, const std::filesystem::path& image, bool json);

// Compares every block of the image with the controller's flash by CRC and lists those that
// differ. Nothing is written, and no update is begun.
int RunCheck(const CommandContext& context, DeviceSource& source, const std::filesystem::path& image, bool json);

struct FlashOptions {
  std::filesystem::path image;
  bool assumeYes = false;
  std::chrono::seconds wait{0};  // how long to wait for a controller to arrive
  bool quiet = false;            // no progress and no final line: only the result
};

// The update, exactly as the dialog's button runs it: pre-flight check, confirmation, worker.
int RunFlash(const CommandContext& context, DeviceSource& source, const FlashOptions& options);

}  // namespace ombrix::cli
