#pragma once
// The images a firmware manifest may have a run read: every entry's file, beside the manifest.
#include <filesystem>
#include <vector>

namespace ombrix::cli {

// The file of each entry of the manifest at `manifest`, as a run would open it. Empty when
// there is no manifest, or it is no plain file or cannot be read or used: the run then
// refuses it itself, before anything is sent. Reads at most a manifest's bound.
std::vector<std::filesystem::path> ManifestImagePaths(const std::filesystem::path& manifest);

}  // namespace ombrix::cli
