#pragma once
// The header of an image file and whether the file holds all it announces, as info, check and
// the pre-flight check judge it.
#include <cstdint>
#include <filesystem>
#include <string>

#include "firmware/firmware_header.h"
#include "ports/image_file.h"

namespace ombrix::cli {

struct ImageSummary {
  ImageRead read = ImageRead::OpenFailed;  // Short: the file is shorter than the header
  FirmwareHeader header{};                 // valid when read is Ok
  std::uint64_t fileSize = 0;              // valid unless read is OpenFailed

  // The header and all imageSize payload bytes are there.
  bool Complete() const { return read == ImageRead::Ok && fileSize >= NeededSize(); }
  std::uint64_t NeededSize() const { return kFirmwareHeaderSize + std::uint64_t{header.imageSize}; }
};

ImageSummary ReadImageSummary(ImageFile& imageFile, const std::filesystem::path& path);

// "cannot open PATH: <reason>", the reason found by opening it once more.
std::string DescribeOpenFailure(const std::filesystem::path& path);

}  // namespace ombrix::cli
