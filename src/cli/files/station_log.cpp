// Whether an existing file is a station's log: its last line is a station record.
#include "cli/files/station_log.h"

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/files/file_identity.h"

namespace ombrix::cli {

bool TakesStationRecords(const std::filesystem::path& path) {
  constexpr std::uintmax_t kTail = 64 * 1024;  // far above any record
  if (IdentifyFile(path).kind != FileKind::Regular) return true;  // the file rule tells the rest
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return false;
  if (size == 0) return true;
  std::ifstream in(path, std::ios::binary);
  const std::uintmax_t start = size > kTail ? size - kTail : 0;
  in.seekg(static_cast<std::streamoff>(start));
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (!in || tail.empty() || tail.back() != '\n') return false;
  tail.pop_back();
  const std::size_t lineStart = tail.rfind('\n');
  const std::string last = lineStart == std::string::npos ? (start == 0 ? tail : std::string()) : tail.substr(lineStart + 1);
  const nlohmann::json record = nlohmann::json::parse(last, nullptr, false);
  return record.is_object() && record.contains("finishedAt") && record.contains("outcome");
}

}  // namespace ombrix::cli
