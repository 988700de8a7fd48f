// ombrix-make-image --manifest: an image's entry put into the manifest file, replaced whole.
#include "cli/tools/image_manifest.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "cli/terminal/utf8_path.h"
#include "cli/translation/translate.h"
#include "firmware/firmware_header.h"
#include "firmware/image_bytes.h"
#include "manifest/manifest_limits.h"
#include "manifest/manifest_writer.h"

namespace ombrix::cli {
namespace {

// `ok` is false when the file does not open or the stream goes bad while reading. An empty file is
// no failure: it gives an empty string with `ok` true, so callers that need content check the size
// themselves.
std::string ReadAll(const std::filesystem::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ok = ok && !in.bad();
  return bytes;
}

}  // namespace

ManifestWrite PutImageInManifest(const std::filesystem::path& manifest, const std::filesystem::path& image,
                                 const std::string& notes, TextSet language) {
  ManifestWrite result;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(image, error);
  // The size is judged before ReadAll, so that a huge file is never loaded into memory. file_size
  // reports a failure through `error` and then returns a meaningless size, which is why the
  // message below is chosen by `error` and not by the size.
  if (error || size > kMaxManifestImageBytes || size < kFirmwareHeaderSize) {
    result.failure =
        error ? FormatText(_("%s cannot be read (%s): check the path."), ShownPath(image).c_str(), error.message().c_str())
              : FormatText(_("%s is not a firmware image (%llu bytes): give the .dat file of an image."),
                           ShownPath(image).c_str(), static_cast<unsigned long long>(size));
    return result;
  }
  bool ok = false;
  const std::string bytes = ReadAll(image, ok);
  // The size is checked again on the bytes really read: the file may have shrunk since file_size,
  // and the header is copied out of them next.
  if (!ok || bytes.size() < kFirmwareHeaderSize) {
    result.failure = FormatText(_("%s cannot be read: check that you may read it, then run again."),
                                ShownPath(image).c_str());
    return result;
  }
  FirmwareHeader header;
  // Copied rather than read through a cast pointer, as the string's buffer promises no alignment
  // for a FirmwareHeader.
  std::memcpy(&header, bytes.data(), sizeof header);
  // An entry is a promise that the file updates a controller: one that the update would refuse
  // as incomplete (info says so too) is not put in.
  if (const std::uint64_t needed = kFirmwareHeaderSize + std::uint64_t{header.imageSize};
      needed > bytes.size() || needed > kLargestImageFile) {
    // With a 28-byte header announcing 1000 bytes of payload, 1028 are needed; a file of 1000 is
    // refused here as holding 972. The sum is 64 bits wide, so an announced size near 4 GiB cannot
    // wrap round to a small one. Bytes beyond the needed ones are accepted.
    result.failure = FormatText(_("%s is not a complete image: its header announces %u bytes of payload, the file "
                                  "holds %zu. Give the whole file (ombrix-update info tells more)."),
                                ShownPath(image).c_str(), static_cast<unsigned>(header.imageSize),
                                static_cast<std::size_t>(bytes.size() - kFirmwareHeaderSize));
    return result;
  }

  // Both paths are made absolute and canonical first, so that links and ".." do not distort the
  // comparison; the weak form also takes a manifest that does not exist yet. A manifest
  // fw/list.json and an image fw/v2/a.dat give the entry "v2/a.dat", with forward slashes on every
  // system.
  const std::filesystem::path folder = std::filesystem::weakly_canonical(std::filesystem::absolute(manifest)).parent_path();
  const std::u8string relative =
      std::filesystem::weakly_canonical(std::filesystem::absolute(image)).lexically_relative(folder).generic_u8string();
  result.entryFile.assign(relative.begin(), relative.end());
  // Digest and size are taken from the same bytes in memory as the header, so the entry's figures
  // agree with each other even if the file changes meanwhile.
  ManifestEntry entry{.productId = header.productId,
                      .version = header.version,
                      .beta = header.beta,
                      .file = result.entryFile,
                      .sha256 = Sha256Of({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}),
                      .notes = notes,
                      .size = bytes.size()};

  std::string existing;
  // With no manifest there, `existing` stays empty and the entry is put into that.
  if (std::filesystem::exists(manifest, error)) {
    existing = ReadAll(manifest, ok);
    if (!ok) {
      result.failure = FormatText(_("%s cannot be read: check that you may read it, then run again."),
                                  ShownPath(manifest).c_str());
      return result;
    }
  }
  const ManifestUpdate update = PutManifestEntry(existing, entry);
  if (update.error.Failed()) {
    // An error on the field "file" is about where the image lies, so it names the image and what
    // to move; any other error is put down to the manifest.
    result.failure =
        update.error.field == "file"
            ? FormatText(_("%s: must lie in the manifest's folder or below it (%s): move it there, or the manifest "
                           "beside it."),
                         ShownPath(image).c_str(), update.error.ProblemText(language).c_str())
            : FormatText(_("The manifest %s cannot be used: %s"), ShownPath(manifest).c_str(),
                         update.error.Text(language).c_str());
    return result;
  }
  result.replaced = update.replaced;
  // Written beside it, then renamed over it: the old manifest stays whole until the new one is.
  std::filesystem::path temporary = manifest;
  // The same folder keeps the rename within one file system, where it can replace the old file in
  // one step.
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << update.json;
    // Closed before the check, since buffered bytes may reach the disk only now and a full disk
    // shows only then. The file must also be closed before it is renamed on Windows.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, error);
      result.failure = FormatText(_("%s cannot be written: check that you may write in its folder and that the disk "
                                    "has room; the manifest is unchanged."),
                                  ShownPath(temporary).c_str());
      return result;
    }
  }
  std::filesystem::rename(temporary, manifest, error);
  if (error) {
    // This overwrites `error`, so the reason for the failed rename is gone after it.
    std::filesystem::remove(temporary, error);
    result.failure = FormatText(_("%s cannot be written: check that you may write in its folder and that the disk "
                                  "has room; the manifest is unchanged."),
                                ShownPath(manifest).c_str());
  }
  // After a failed rename `entryFile` and `replaced` are already filled in: only an empty
  // `failure` tells success.
  return result;
}

}  // namespace ombrix::cli
