#pragma once
// flash --log appends to a file that is there already only when it is a station's log: a file
// of something else (an image, a manifest, notes) given by mistake is never written into.
#include <filesystem>

namespace ombrix::cli {

// True when `path` is missing or empty, or ends with a whole station record (a line of JSON
// with "finishedAt" and "outcome", then a line feed). Reads at most the file's last 64 KiB.
bool TakesStationRecords(const std::filesystem::path& path);

}  // namespace ombrix::cli
