#pragma once
// The sample firmware that ombrix-make-image writes and the simulated controller holds: one
// fixed pseudo-random byte sequence by flash address, so an image and the simulated flash
// agree wherever they are meant to, and differ by CRC wherever they are not.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "firmware/firmware_header.h"

namespace ombrix {

// The default figures of a sample image: one version above the simulated controller's.
inline constexpr std::uint16_t kSampleImageVersion = 231;
inline constexpr std::uint32_t kSampleImageSize = 64 * 1024;
inline constexpr std::uint32_t kSampleProductId = 0xC3BE;
// The largest image the tool makes (the simulated flash is smaller; a bigger image is for
// trying refusals and the progress display).
inline constexpr std::uint32_t kMaxSampleImageSize = 16 * 1024 * 1024;

// Byte `address` of the sample firmware.
std::uint8_t SampleFirmwareByte(std::uint32_t address);

// `size` bytes of the sample firmware from address 0.
std::vector<std::uint8_t> SampleFirmware(std::uint32_t size);

// A header as an image file carries it.
FirmwareHeader MakeSampleHeader(std::uint16_t version, std::uint16_t beta, std::uint32_t imageSize,
                                std::uint32_t productId);

// Writes `header` and imageSize bytes of the sample firmware to `path` (replacing it).
// No error on success, else the C library's reason (errno) the file could not be made or written.
std::error_code WriteSampleImageFile(const std::filesystem::path& path, const FirmwareHeader& header);

// The same, for the tests: empty on success, else what went wrong, in English.
std::string WriteSampleImage(const std::filesystem::path& path, const FirmwareHeader& header);

}  // namespace ombrix
