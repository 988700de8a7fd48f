// The sample firmware's bytes by flash address, its header, and the sample image written to a file.
#include "shared/sample_firmware.h"

#include <cerrno>
#include <fstream>

namespace ombrix {

// Unsigned arithmetic wraps, so each address gives the same byte on every platform.
std::uint8_t SampleFirmwareByte(std::uint32_t address) {
  // A 32-bit integer hash of the address: cheap, and no two blocks come out alike.
  std::uint32_t x = address * 0x9E3779B1u + 0x7F4A7C15u;
  // Multiplication carries changes only towards the higher bits, so these shifts fold the high
  // half back down. Without them the returned low byte would depend on the low address bits alone
  // and repeat every 256 bytes.
  x ^= x >> 15;
  x *= 0x85EBCA77u;
  x ^= x >> 13;
  x *= 0xC2B2AE3Du;
  x ^= x >> 16;
  return static_cast<std::uint8_t>(x);
}

std::vector<std::uint8_t> SampleFirmware(std::uint32_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint32_t address = 0; address < size; ++address) bytes[address] = SampleFirmwareByte(address);
  return bytes;
}

FirmwareHeader MakeSampleHeader(std::uint16_t version, std::uint16_t beta, std::uint32_t imageSize,
                                std::uint32_t productId) {
  FirmwareHeader header{};
  // Low byte first, whatever the host's byte order: version 231 is 0x00E7 and is stored as E7 00.
  header.version.bytes = {static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8)};
  header.beta.bytes = {static_cast<std::uint8_t>(beta), static_cast<std::uint8_t>(beta >> 8)};
  // The same order for four bytes: an image size of 65536 (0x00010000) is stored as 00 00 01 00.
  for (int i = 0; i < 4; ++i) {
    header.imageSize.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(imageSize >> (8 * i));
    header.productId.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(productId >> (8 * i));
  }
  return header;
}

std::error_code WriteSampleImageFile(const std::filesystem::path& path, const FirmwareHeader& header) {
  // Cleared so that a value left by an earlier call is not reported as this one's reason. A stream
  // need not set errno when it fails, hence the fallback to EIO.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return {errno != 0 ? errno : EIO, std::generic_category()};
  const std::vector<std::uint8_t> payload = SampleFirmware(header.imageSize);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
  // Closing flushes what is still buffered, so a write that fails this late, on a full disk for
  // instance, is seen by the check below.
  out.close();
  if (!out) return {errno != 0 ? errno : EIO, std::generic_category()};
  return {};
}

std::string WriteSampleImage(const std::filesystem::path& path, const FirmwareHeader& header) {
  const std::error_code error = WriteSampleImageFile(path, header);
  return error ? path.string() + ": " + error.message() : std::string();
}

}  // namespace ombrix
