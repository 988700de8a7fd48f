// The trace's first line for ombrix-update. The image is read here once more only to describe
// it; the update reads its own copy, and the trace's writes show what it sent.
#include "cli/trace/trace_header.h"

#include <fstream>

#include "cli/commands/build_info.h"
#include "cli/commands/exit_codes.h"
#include "firmware/firmware_header.h"
#include "cli/terminal/utf8_path.h"
#include "manifest/manifest_limits.h"
#include "manifest/sha256.h"

namespace ombrix::cli {
namespace {

std::optional<trace::TraceImage> DescribeImage(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  trace::TraceImage image;
  image.name = Utf8FromPath(path.filename());
  Sha256 digest;
  std::vector<std::uint8_t> start;
  char buffer[1 << 16];
  // Bounded as every read of an image is: a file larger than any image is described by its start.
  while (image.size < kLargestImageFile + kFirmwareHeaderSize && file.read(buffer, sizeof buffer).gcount() > 0) {
    const auto count = static_cast<std::size_t>(file.gcount());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
    digest.Update({bytes, count});
    if (start.size() < kFirmwareHeaderSize)
      start.insert(start.end(), bytes, bytes + std::min<std::size_t>(count, kFirmwareHeaderSize - start.size()));
    image.size += count;
  }
  image.sha256 = DigestToHex(digest.Finish());
  if (start.size() == kFirmwareHeaderSize) {
    FirmwareHeader header{};
    std::copy(start.begin(), start.end(), reinterpret_cast<std::uint8_t*>(&header));
    image.productId = header.productId;
    image.version = header.version;
    image.beta = header.beta;
    image.imageSize = header.imageSize;
  }
  return image;
}

}  // namespace

trace::TraceHeader MakeTraceHeader(const std::vector<std::string>& arguments, const std::filesystem::path& image) {
  trace::TraceHeader header;
  header.program = "ombrix-update";
  header.version = kProgramVersion;
  header.revision = kSourceRevision;
  header.system = SystemName();
  header.command = arguments;
  if (!image.empty()) header.image = DescribeImage(image);
  return header;
}

const char* ExitCodeWord(int code) {
  switch (code) {
    case kExitSuccess: return "success";
    case kExitUpdateFailed: return "failed";
    case kExitUsage: return "usage";
    case kExitNoController: return "no-controller";
    case kExitCancelled: return "cancelled";
    case kExitUnexpected: return "unexpected";
    case kExitReplayDiverged: return "replay-diverged";
    default: return "unknown";
  }
}

}  // namespace ombrix::cli
