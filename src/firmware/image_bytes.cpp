// An image held in memory: a file taken if it holds its header, and its header and payload.
#include "firmware/image_bytes.h"

#include <cstring>

namespace ombrix {

std::optional<ImageBytes> ImageBytes::FromFile(std::vector<std::uint8_t> file) {
  if (file.size() < kFirmwareHeaderSize) return std::nullopt;
  FirmwareHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  // Added in 64 bits, so an imageSize of 0xFFFFFFFF cannot wrap round to a small sum.
  const std::uint64_t needed = kFirmwareHeaderSize + std::uint64_t{header.imageSize};
  if (needed > kLargestImageFile || file.size() < needed) return std::nullopt;
  file.resize(static_cast<std::size_t>(needed));
  ImageBytes image;
  image.m_file = std::make_shared<const std::vector<std::uint8_t>>(std::move(file));
  return image;
}

FirmwareHeader ImageBytes::Header() const {
  FirmwareHeader header{};
  if (m_file) std::memcpy(&header, m_file->data(), sizeof header);
  return header;
}

std::span<const std::uint8_t> ImageBytes::File() const {
  if (!m_file) return {};
  return *m_file;
}

// An offset of 28 into an empty span would be undefined, so no image takes offset 0.
std::span<const std::uint8_t> ImageBytes::Payload() const { return File().subspan(Empty() ? 0 : kFirmwareHeaderSize); }

}  // namespace ombrix
