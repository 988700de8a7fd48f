#pragma once
// The image file port on files the user chose in the page (file input or drop). The page
// keeps each chosen File under a name (web/image_files.js, given to the module as
// ombrixPage.images) and passes that name as the path.
//
// An update reads its image once: TakeSnapshot reads the whole file into the page before the
// pre-flight check looks at its header, and every read of that file is served from the
// snapshot until it is dropped, so the update writes exactly what the check judged, and a
// 46-byte piece costs a copy instead of a browser file read. Without a snapshot every read
// reads the file anew (the page's description of a chosen file). A file changed or removed
// since it was chosen reads as OpenFailed (the browser refuses it).
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

#include "firmware/firmware_header.h"
#include "ports/image_file.h"

namespace ombrix::web {

// The longest file the page takes for an image: the header and the largest payload its
// 32-bit imageSize can announce. A longer file is no image of ours and is not read.
inline constexpr std::uint64_t kLargestImageFile =
    kFirmwareHeaderSize + std::uint64_t{std::numeric_limits<std::uint32_t>::max()};

// What the JavaScript half answers a read or a snapshot with; the page takes these numbers from
// the module (ombrix_page_constants).
enum class BrowserImageStatus : int { Ok = 0, Unreadable = 1, Short = 2, TooLarge = 3 };

enum class SnapshotTaken {
  Ok,          // the whole file is in the page
  Unreadable,  // the browser could not read it (changed or removed since it was chosen)
  TooLarge,    // longer than kLargestImageFile: not read
};

class BrowserImageFile final : public ImageFile {
 public:
  // Suspends the C++ call (Asyncify) until the browser has read the region; a region of a
  // file with a snapshot is copied at once. While a snapshot of `path` failed, every read of
  // it is OpenFailed.
  ImageRead Read(const std::filesystem::path& path, std::uint64_t offset, std::span<std::uint8_t> buffer,
                 std::uint64_t* fileSize) override;

  // Reads all of `path` once (suspends, bounded by the page's read bound) and serves the
  // reads of `path` from it until DropSnapshot. A snapshot taken before is dropped first.
  SnapshotTaken TakeSnapshot(const std::filesystem::path& path);
  // Gives the snapshot's memory back; reads read the file again.
  void DropSnapshot();

 private:
  std::optional<std::filesystem::path> m_snapshotOf;
  bool m_snapshotHeld = false;  // false: the snapshot of m_snapshotOf failed
};

// Holds the snapshot of one image for one run of the update button; drops it when the run
// ends, however it ends.
class ImageSnapshot {
 public:
  ImageSnapshot(BrowserImageFile& file, const std::filesystem::path& path)
      : m_file(file), m_taken(file.TakeSnapshot(path)) {}
  ~ImageSnapshot() { m_file.DropSnapshot(); }
  ImageSnapshot(const ImageSnapshot&) = delete;
  ImageSnapshot& operator=(const ImageSnapshot&) = delete;
  SnapshotTaken Taken() const { return m_taken; }

 private:
  BrowserImageFile& m_file;
  SnapshotTaken m_taken;
};

}  // namespace ombrix::web
