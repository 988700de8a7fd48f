#include "platform/web/browser_image_file.h"

#include <emscripten.h>

namespace ombrix::web {
namespace {

constexpr int Status(BrowserImageStatus status) { return static_cast<int>(status); }

EM_ASYNC_JS(int, ombrix_image_read,
            (const char* name, double offset, unsigned char* buffer, int length, double* size), {
  const result = await Module.ombrixPage.images.read(UTF8ToString(name), offset, length);
  if (result.size !== undefined) HEAPF64[size >> 3] = result.size;
  if (result.bytes) HEAPU8.set(result.bytes, buffer);
  return result.status;
});

EM_ASYNC_JS(int, ombrix_image_snapshot, (const char* name, double largest), {
  return await Module.ombrixPage.images.snapshot(UTF8ToString(name), largest);
});

// No wait: the snapshot is in the page already, so this stays a plain call and the update's
// stack is not unwound for it.
EM_JS(int, ombrix_image_snapshot_read, (double offset, unsigned char* buffer, int length, double* size), {
  const images = Module.ombrixPage.images;
  HEAPF64[size >> 3] = images.snapshotSize();
  return images.copySnapshot(offset, length, HEAPU8, buffer);
});

EM_JS(void, ombrix_image_drop_snapshot, (), { Module.ombrixPage.images.dropSnapshot(); });

}  // namespace

ImageRead BrowserImageFile::Read(const std::filesystem::path& path, std::uint64_t offset,
                                 std::span<std::uint8_t> buffer, std::uint64_t* fileSize) {
  const bool fromSnapshot = m_snapshotOf == path;
  if (fromSnapshot && !m_snapshotHeld) return ImageRead::OpenFailed;
  double size = 0;
  const int status =
      fromSnapshot
          ? ombrix_image_snapshot_read(static_cast<double>(offset), buffer.data(), static_cast<int>(buffer.size()),
                                       &size)
          : ombrix_image_read(path.c_str(), static_cast<double>(offset), buffer.data(),
                              static_cast<int>(buffer.size()), &size);
  const bool ok = status == Status(BrowserImageStatus::Ok);
  if (!ok && status != Status(BrowserImageStatus::Short)) return ImageRead::OpenFailed;
  if (fileSize != nullptr) *fileSize = static_cast<std::uint64_t>(size);
  return ok ? ImageRead::Ok : ImageRead::Short;
}

SnapshotTaken BrowserImageFile::TakeSnapshot(const std::filesystem::path& path) {
  DropSnapshot();
  const int status = ombrix_image_snapshot(path.c_str(), static_cast<double>(kLargestImageFile));
  m_snapshotOf = path;
  m_snapshotHeld = status == Status(BrowserImageStatus::Ok);
  if (m_snapshotHeld) return SnapshotTaken::Ok;
  return status == Status(BrowserImageStatus::TooLarge) ? SnapshotTaken::TooLarge : SnapshotTaken::Unreadable;
}

void BrowserImageFile::DropSnapshot() {
  if (!m_snapshotOf) return;
  m_snapshotOf.reset();
  m_snapshotHeld = false;
  ombrix_image_drop_snapshot();
}

}  // namespace ombrix::web
