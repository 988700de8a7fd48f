// The trace's first line for ombrix-update. The image is read here once more only to describe
// it; the update reads its own copy, and the trace's writes show what it sent.
#include "cli/trace/trace_header.h"

#include <algorithm>
#include <fstream>

#include "shared/build_info.h"
#include "cli/commands/exit_codes.h"
#include "cli/terminal/utf8_path.h"
#include "trace/trace_image.h"

namespace ombrix::cli {

std::optional<trace::TraceImage> DescribeImage(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  char buffer[1 << 16];
  while (bytes.size() < trace::kLargestDescribedImage) {
    const std::uint64_t room = trace::kLargestDescribedImage - bytes.size();
    const auto count = file.read(buffer, static_cast<std::streamsize>(std::min<std::uint64_t>(room, sizeof buffer))).gcount();
    if (count <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  return trace::DescribeTraceImage(Utf8FromPath(path.filename()), bytes);
}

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

}  // namespace ombrix::cli
