#pragma once
// The commands of ombrix-update. Each returns the exit code (exit_codes.h).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/terminal/console.h"
#include "cli/controllers/device_source.h"
#include "firmware/image_bytes.h"
#include "manifest/firmware_manifest.h"
#include "texts/localized_texts.h"

namespace ombrix::cli {

struct CommandContext {
  Console& console;
  TextSet texts;
  bool verbose = false;
};

struct ListOptions {
  bool json = false;
  // With a manifest, also the newest version it has for each controller's product id.
  const FirmwareManifest* manifest = nullptr;
};

// The controllers in boot mode, as the detection sees them: every interface 2 with the boot
// ids, the product id it reports and its version; '*' marks the one flash and check use.
int RunList(const CommandContext& context, DeviceSource& source, const ListOptions& options);

struct InfoOptions {
  std::filesystem::path image;
  bool json = false;
};

// The image's header and whether the file holds all of it. No device is touched.
int RunInfo(const CommandContext& context, const InfoOptions& options);

struct CheckOptions {
  std::filesystem::path image;
  ImageBytes checkedImage;  // --manifest: `image` as read and checked against it, used instead of reading it again
  bool json = false;
  std::string device;  // --device: a location or node; empty: the first found
  bool all = false;    // --all: every controller attached, compared at once
};

// Compares every block of the image with the controller's flash by CRC and lists those that
// differ. Nothing is written, and no update is begun. With --all, every controller attached,
// compared at once and reported each under its location; 1 when any comparison could not be
// completed.
int RunCheck(const CommandContext& context, DeviceSource& source, const CheckOptions& options);

struct FlashOptions {
  std::filesystem::path image;
  ImageBytes checkedImage;  // --manifest: `image` as read and checked against it, used instead of reading it again
  bool assumeYes = false;
  std::chrono::seconds wait{0};  // how long to wait for a controller to arrive
  std::string device;            // --device: a location or node; empty: the first found
  bool all = false;              // --all: every controller attached
  bool json = false;             // --json: the summary as JSON on stdout
  bool quiet = false;            // no progress and no final line: only the result
  bool watch = false;            // --watch: a station, until Ctrl-C (RunStation)
  std::optional<int> count{};    // --count N: the station ends after N controllers finished
  std::filesystem::path log{};   // --log FILE: the station's records appended there
  // --manifest with --watch: each controller's image is chosen from it (manifestPath's folder).
  const FirmwareManifest* manifest = nullptr;
  std::filesystem::path manifestPath{};
};

// The update, exactly as the dialog's button runs it: pre-flight check, confirmation, worker;
// with --json, the controller's summary as flash --all writes it. With --all, RunFlashSeveral
// instead.
int RunFlash(const CommandContext& context, DeviceSource& source, const FlashOptions& options);

// Every controller attached (--all): every controller's pre-flight check,
// one confirmation for all of them, one worker each in parallel, a summary line (or JSON
// object) per controller. 0 when every one succeeded, 1 when any failed, 2 when the image is
// refused (for every controller), 3 when none is attached, 4 when not confirmed.
int RunFlashSeveral(const CommandContext& context, DeviceSource& source, const FlashOptions& options);

// flash --watch: one confirmation, then every controller in boot mode that is attached or
// plugged in is updated at once, in parallel, until Ctrl-C (or --count N have finished). One
// record per finished controller (--json on stdout, --log appended). 0 when every finished
// controller succeeded, 1 otherwise, 2 when the image, manifest or log cannot be used, 4 when
// not confirmed or stopped before any controller started.
int RunStation(const CommandContext& context, DeviceSource& source, const FlashOptions& options);

}  // namespace ombrix::cli
