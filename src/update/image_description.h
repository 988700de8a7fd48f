#pragma once
// What an image file holds, judged once for every front end: its header, its length, the
// payload the header announces, the blocks that payload spans, and whether the file holds it
// all. ombrix-update's info and flash --all, the pre-flight check and the page all read it here.
#include <cstdint>
#include <filesystem>

#include "firmware/firmware_header.h"
#include "firmware/image_bytes.h"
#include "ports/image_file.h"
#include "update/block_walk.h"
#include "update/update_outcome.h"

namespace ombrix {

struct ImageDescription {
  ImageProblem read = ImageProblem::NotOpened;  // the header's read: TooShort, shorter than the header
  FirmwareHeader header{};                 // as read; to rely on when read is Ok
  std::uint64_t fileSize = 0;              // unless read is OpenFailed

  // The payload bytes the header announces, and the file length that holds them all.
  std::uint32_t PayloadSize() const { return header.imageSize; }
  std::uint64_t NeededSize() const { return kFirmwareHeaderSize + std::uint64_t{PayloadSize()}; }
  // Blocks of kBlockSize the update walks for this payload.
  std::uint32_t Blocks() const { return BlockCount(PayloadSize()); }

  // The header and every payload byte it announces are in the file: otherwise the worker would
  // program bytes the file does not have, and the update refuses it.
  bool Complete() const {
    return read == ImageProblem::None && fileSize >= NeededSize() && NeededSize() <= kLargestImageFile;
  }
  // What is wrong with it for an update: None when complete; NotOpened when it could not be
  // opened; TooShort when not even the header could be read; Incomplete when the payload falls
  // short; TooLarge when the header announces more than any image holds (its payload is never
  // read).
  ImageProblem Problem() const {
    if (read != ImageProblem::None) return read == ImageProblem::NotOpened ? read : ImageProblem::TooShort;
    if (NeededSize() > kLargestImageFile) return ImageProblem::TooLarge;
    return Complete() ? ImageProblem::None : ImageProblem::Incomplete;
  }
};

// The pre-flight's product rule: the image is for a controller that reports
// `controllerProductId` when its header names that id (all 32 bits of it compared).
inline bool ImageIsFor(const FirmwareHeader& header, std::uint16_t controllerProductId) {
  return std::uint32_t{header.productId} == std::uint32_t{controllerProductId};
}

// Reads the header and the length of the file at `path` through one open of `imageFile`.
ImageDescription DescribeImage(ImageFile& imageFile, const std::filesystem::path& path);

}  // namespace ombrix
