#pragma once
// The image file port on files the user chose in the page (file input or drop). The page
// keeps each chosen File under a name (web/image_files.js, given to the module as
// ombrixPage.images) and passes that name as the path. Every read reads the file anew; the
// update reads its image once through the core's ImageSource, as every front end does. A file
// changed or removed since it was chosen reads as OpenFailed (the browser refuses it).
#include <cstdint>
#include <filesystem>

#include "ports/image_file.h"

namespace ombrix::web {

// The JavaScript half answers a read with the number of an ImageProblem: None, NotOpened
// (the browser refused the file) or TooShort; the page takes these numbers from the module
// (ombrix_page_constants).

class BrowserImageFile final : public ImageFile {
 public:
  // Suspends the C++ call (Asyncify) until the browser has read the region.
  ImageProblem Read(const std::filesystem::path& path, std::uint64_t offset, std::span<std::uint8_t> buffer,
                 std::uint64_t* fileSize) override;
};

}  // namespace ombrix::web
