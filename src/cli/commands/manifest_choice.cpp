// --manifest: each controller asked its product, its image picked from the manifest and checked.
#include "cli/commands/manifest_choice.h"

#include <fstream>
#include <set>
#include <vector>

#include "cli/controllers/controller_selection.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/open_failure.h"
#include "cli/terminal/utf8_path.h"
#include "cli/translation/translate.h"
#include "shared/version_text.h"
#include "device/device_ids.h"
#include "device/exchange.h"
#include "device/device_search.h"
#include "manifest/image_check.h"
#include "manifest/manifest_limits.h"
#include "manifest/refusal_texts.h"

namespace ombrix::cli {
namespace {

// The texts of --manifest, all of them here.
namespace text {
// The frame for both reasons a manifest that could be opened is turned down: `why` is either
// TooLarge() or the error ReadManifest gives, so it must read well after a colon.
std::string Unusable(const std::filesystem::path& path, const std::string& why) {
  return FormatText(_("The manifest %s cannot be used: %s"), ShownPath(path).c_str(), why.c_str());
}
const char* TooLarge() { return _("it is larger than a manifest can be"); }
std::string NoEntry(std::uint32_t productId) {
  return FormatText(_("The manifest has no firmware for product id %s."), FormatId(productId).c_str());
}
const char* NoAnswer() { return _("The controller did not tell its product id, so no firmware can be chosen for it."); }
std::string Mixed(const std::string& a, const std::string& b) {
  return FormatText(_("The controllers need different images (%s, %s): flash them one at a time with --device."),
                    a.c_str(), b.c_str());
}
// `why` is a view and need not end in a zero byte, so it is copied into a string before its
// c_str() goes to the formatter.
std::string ImageRefused(const std::filesystem::path& image, std::string_view why) {
  return FormatText(_("The image %s is refused: %s."), ShownPath(image).c_str(), std::string(why).c_str());
}
std::string UpToDate(const std::string& who, std::uint32_t version) {
  return FormatText(_("%s already has %s, the newest in the manifest; it is installed again only if you go on."),
                    who.c_str(), FormatVersionValue(version).c_str());
}
std::string Chosen(const ManifestEntry& entry) {
  return FormatText(_("From the manifest: %s, version %s."), entry.file.c_str(),
                    FormatVersionWithBeta(entry.version, entry.beta).c_str());
}
}  // namespace text

// The whole file, when it is no larger than `limit`; nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadWhole(const std::filesystem::path& path, std::uint64_t limit,
                                                   bool& tooLarge) {
  // Reads in chunks and checks the limit after each, so an oversized file costs at most one chunk
  // of memory beyond `limit`; a file of exactly `limit` bytes passes. `tooLarge` is only ever set,
  // never cleared: the caller starts it at false, and uses it to tell the two nullopt cases apart.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  char chunk[65536];
  while (in) {
    in.read(chunk, sizeof chunk);
    // The last read usually comes up short and puts the stream in a failed state, yet its bytes
    // count: they are added by gcount() before the loop looks at the stream again. A file of 70000
    // bytes gives 65536, then 4464, and the loop ends.
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (bytes.size() > limit) {
      tooLarge = true;
      return std::nullopt;
    }
  }
  // The end of the file also ends the loop in a failed state, so only bad(), a real read error,
  // may discard what was read.
  if (in.bad()) return std::nullopt;
  return bytes;
}

// What one controller said of itself. When `answered` is false the product id and version are
// still 0 and mean nothing.
struct Asked {
  std::string name;
  bool answered = false;
  std::uint16_t productId = 0;
  std::uint32_t version = 0;
};

// The product id and version of each controller the command takes.
std::optional<std::vector<Asked>> AskControllers(const CommandContext& context, DeviceSource& source,
                                                 const std::string& device, bool all, bool updating,
                                                 int& exitCode) {
  // Controllers need to be told apart only when several are updated, hence `distinct` for `all`
  // together with `updating`. An empty selection ends here with its own exit code, so a returned
  // list has at least one element; ChooseManifestImage relies on that.
  const Selection selection = SelectControllers(
      context, source, device, SelectionScope{.all = all, .distinct = all && updating});
  if (selection.controllers.empty()) {
    exitCode = selection.exitCode;
    return std::nullopt;
  }
  std::vector<Asked> asked;
  for (const AttachedController& controller : selection.controllers) {
    Asked one{.name = DisplayName(controller)};
    // Each selected controller is searched for again and opened just for the questions. One that
    // is no longer found stays in the list as not answering instead of being dropped. `found` ends
    // with the if, so one controller is closed before the next is opened.
    if (const std::optional<FoundDevice> found =
            FindDevice(source.Hid(), kBootVendorId, g_bootProductIds[0], ChoiceOf(controller)).found) {
      const ProductIdReply reply = GetDevicePid(found->device);
      one.answered = reply.exchange.Answered();
      one.productId = reply.productId;
      if (one.answered) one.version = GetDeviceVersion(found->device).version;
    }
    asked.push_back(std::move(one));
  }
  return asked;
}

// The image `entry` names, beside the manifest at `manifestPath`, read once and checked against
// the entry: its absolute path and the bytes as read (these very bytes are what the command
// checks and writes: the file is not read again), or why not, in `texts`.
ImageChoice ReadEntryImage(const std::filesystem::path& manifestPath, const ManifestEntry& entry, TextSet texts) {
  std::error_code error;
  // Made absolute before the parent is taken: a bare "manifest.json" has no parent path of its
  // own. With the current folder /work, "fw/manifest.json" leads to /work/fw, and the entry's file
  // is looked for there.
  const std::filesystem::path image = std::filesystem::absolute(manifestPath, error).parent_path() / entry.file;
  bool tooLarge = false;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadWhole(image, kMaxManifestImageBytes, tooLarge);
  if (!bytes && !tooLarge) return {.refusal = DescribeOpenFailure(image)};
  // When the file is too large there are no bytes, so `*bytes` may be evaluated only in the other
  // branch. Both kinds of problem then share one refusal text.
  EntryImage checked = tooLarge ? EntryImage{.problem = ImageProblem::TooLarge} : ImageForEntry(*bytes, entry);
  if (checked.problem != ImageProblem::None) {
    return {.refusal = text::ImageRefused(image, ImageProblemText(checked.problem, texts))};
  }
  return {.image = image, .bytes = std::move(checked.image)};
}

}  // namespace

std::optional<FirmwareManifest> LoadManifest(const CommandContext& context, const std::filesystem::path& path) {
  Console& console = context.console;
  bool tooLarge = false;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadWhole(path, kMaxManifestBytes, tooLarge);
  if (!bytes) {
    console.Err(tooLarge ? text::Unusable(path, text::TooLarge()) : DescribeOpenFailure(path));
    return std::nullopt;
  }
  // The view borrows from `bytes`, which stays alive until this function returns.
  ManifestReading reading = ReadManifest(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!reading.manifest) {
    console.Err(text::Unusable(path, reading.error.Text(context.texts)));
    return std::nullopt;
  }
  // A member of a local is not moved by a plain return; without std::move the whole manifest would
  // be copied.
  return std::move(reading.manifest);
}

ManifestImage ChooseManifestImage(const CommandContext& context, DeviceSource& source,
                                  const std::filesystem::path& manifestPath, const std::string& device, bool all,
                                  bool updating) {
  Console& console = context.console;
  // The manifest is read before any controller is opened, so an unusable one ends the command
  // without a question to the hardware.
  const std::optional<FirmwareManifest> manifest = LoadManifest(context, manifestPath);
  if (!manifest) return {kExitUsage};
  int exitCode = 0;
  const std::optional<std::vector<Asked>> asked = AskControllers(context, source, device, all, updating, exitCode);
  if (!asked) return {exitCode};

  // The entry for each controller's own product id. A controller that does not answer, or has
  // none, is left to the update's own check, which refuses it; but one of them must have one.
  const ManifestEntry* chosen = nullptr;
  // Holds the reason of the last controller passed over. It is printed only if no controller gets
  // an entry; with one silent controller and one that has an entry, the command goes on and this
  // text is dropped.
  std::optional<std::string> refusal;
  for (const Asked& controller : *asked) {
    if (!controller.answered) {
      refusal = text::NoAnswer();
      continue;
    }
    const ManifestEntry* entry = NewestFor(*manifest, controller.productId);
    if (!entry) {
      refusal = text::NoEntry(controller.productId);
      continue;
    }
    // Entries are compared by address, not by file name: controllers of one product id share an
    // entry, while two different entries count as mixed even if they name the same file.
    if (chosen && chosen != entry) {
      console.Err(text::Mixed(chosen->file, entry->file));
      return {kExitUsage};
    }
    chosen = entry;
  }
  if (!chosen) {
    // `refusal` is set here: the list is not empty, and each turn of the loop sets either
    // `refusal` or `chosen`.
    console.Err(*refusal);
    return {kExitUsage};
  }

  ImageChoice read = ReadEntryImage(manifestPath, *chosen, context.texts);
  if (!read.image) {
    console.Err(read.refusal);
    return {kExitUsage};
  }
  console.Err(text::Chosen(*chosen));
  // The product id is compared again because the loop above also lets through controllers that
  // have no entry; their versions say nothing about the chosen image.
  for (const Asked& controller : *asked)
    if (controller.answered && controller.productId == chosen->productId &&
        StepTo(*chosen, controller.version) == InstallStep::Same)
      console.Err(text::UpToDate(controller.name, controller.version));
  return {kExitSuccess, std::move(*read.image), std::move(read.bytes)};
}

ImageChoice ManifestImageFor(const FirmwareManifest& manifest, const std::filesystem::path& manifestPath,
                             HidBackend& hid, const AttachedController& controller) {
  // Declared outside the block so that the id outlives the open device. It stays empty when the
  // query goes unanswered, which gives the same refusal as a controller not found.
  std::optional<std::uint16_t> productId;
  {
    const std::optional<FoundDevice> found =
        FindDevice(hid, kBootVendorId, g_bootProductIds[0], ChoiceOf(controller)).found;
    if (!found) return {.refusal = text::NoAnswer()};
    const ProductIdReply reply = GetDevicePid(found->device);
    if (reply.exchange.Answered()) productId = reply.productId;
  }  // closed before the image is read
  if (!productId) return {.refusal = text::NoAnswer()};
  const ManifestEntry* entry = NewestFor(manifest, *productId);
  if (!entry) return {.refusal = text::NoEntry(*productId)};
  // There is no command context here to take a text set from, so the image problem is worded from
  // the English set.
  return ReadEntryImage(manifestPath, *entry, TextSet::English);
}

}  // namespace ombrix::cli
