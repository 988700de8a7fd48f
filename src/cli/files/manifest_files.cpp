// The images a manifest names, for the file rule.
#include "cli/files/manifest_files.h"

#include <fstream>
#include <string>

#include "cli/files/file_identity.h"
#include "manifest/firmware_manifest.h"
#include "manifest/manifest_limits.h"

namespace ombrix::cli {

std::vector<std::filesystem::path> ManifestImagePaths(const std::filesystem::path& manifest) {
  std::vector<std::filesystem::path> images;
  // Checked before the open, because opening a named pipe for reading can block until a writer
  // comes.
  if (manifest.empty() || IdentifyFile(manifest).kind != FileKind::Regular) return images;
  std::ifstream in(manifest, std::ios::binary);
  // One byte over the limit tells a manifest of exactly kMaxManifestBytes, which passes, from a
  // longer one, which fills the buffer and is turned away below.
  std::string text(kMaxManifestBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  // A file shorter than the buffer sets eofbit and failbit, so only bad() tells a real read error.
  if (in.bad() || text.size() > kMaxManifestBytes) return images;
  const ManifestReading reading = ReadManifest(text);
  if (!reading.manifest) return images;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(manifest, error).parent_path();
  // The name's bytes are taken as UTF-8 whatever the system's code page; an absolute name replaces
  // the folder.
  for (const ManifestEntry& entry : reading.manifest->firmware)
    images.push_back(folder / std::filesystem::path(std::u8string(entry.file.begin(), entry.file.end())));
  return images;
}

}  // namespace ombrix::cli
