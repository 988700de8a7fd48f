// The image file read through the standard streams, and region reads of the image as an update
// holds it: where they read and when they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "firmware/crc16.h"
#include "firmware/firmware_image.h"
#include "firmware/std_image_file.h"
#include "firmware/temp_file.h"

namespace ombrix {
namespace {

using testing::TempFile;

// A header of 0xAA bytes and a payload in which every byte depends on its address, so a read
// from the wrong offset cannot go unnoticed.
std::uint8_t PayloadByte(std::uint32_t address) { return static_cast<std::uint8_t>(address ^ (address >> 8)); }

std::vector<std::uint8_t> Payload(std::uint32_t size) {
  std::vector<std::uint8_t> payload(size);
  for (std::uint32_t a = 0; a < size; ++a) payload[a] = PayloadByte(a);
  return payload;
}

std::vector<std::uint8_t> FileOf(const std::vector<std::uint8_t>& payload) {
  // Sized once: gcc 12 sees a growing insert after the header as a write past its 28 bytes.
  std::vector<std::uint8_t> bytes(28 + payload.size(), 0xAA);
  std::copy(payload.begin(), payload.end(), bytes.begin() + 28);
  return bytes;
}

TEST(StdImageFile, ReadsExactlyOrSaysWhy) {
  std::vector<std::uint8_t> contents(100);
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<std::uint8_t>(i + 1);
  const TempFile file(contents);
  struct Case {
    std::uint64_t offset;
    std::size_t size;
    ImageProblem expected;
  };
  const Case cases[] = {
      {0, 100, ImageProblem::None},    {90, 10, ImageProblem::None},    {90, 11, ImageProblem::TooShort},
      {100, 0, ImageProblem::None},    {150, 4, ImageProblem::TooShort}, {std::numeric_limits<std::uint64_t>::max() - 2, 2,
                                                               ImageProblem::TooShort},
  };
  StdImageFile image;
  for (const auto& c : cases) {
    std::vector<std::uint8_t> buffer(c.size, 0);
    std::uint64_t fileSize = 0;
    EXPECT_EQ(image.Read(file.Path(), c.offset, buffer, &fileSize), c.expected) << c.offset << "+" << c.size;
    EXPECT_EQ(fileSize, 100U);
    if (c.expected == ImageProblem::None && c.size != 0) {
      EXPECT_EQ(std::memcmp(buffer.data(), &contents[c.offset], c.size), 0) << c.offset;
    }
  }
  std::uint8_t one = 0;
  EXPECT_EQ(image.Read(file.Path().string() + ".missing", 0, std::span(&one, 1), nullptr), ImageProblem::NotOpened);
}

// The image as an update holds it once read: a header (0xAA but for imageSize) and `payload`.
ImageBytes Held(const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> file = FileOf(payload);
  const auto size = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) file[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return *ImageBytes::FromFile(std::move(file));
}

TEST(FirmwareRegion, AddressMapsToFileOffset28PlusAddress) {
  const ImageBytes held = Held(Payload(8192));
  FirmwareImage region(held);
  // The block at 4096 starts at file offset 4124: the bytes read are the payload's, not the
  // header's or those 28 bytes further on.
  std::vector<std::uint8_t> buffer(46);
  ASSERT_TRUE(region.ReadFirmwareRegion(4096, 46, buffer.data()));
  for (std::uint32_t i = 0; i < 46; ++i) EXPECT_EQ(buffer[i], PayloadByte(4096 + i)) << i;
  ASSERT_TRUE(region.ReadFirmwareRegion(0, 1, buffer.data()));
  EXPECT_EQ(buffer[0], PayloadByte(0));
}

TEST(FirmwareRegion, PayloadOfOneBlockEndsAtFileOffset4123) {
  const ImageBytes held = Held(Payload(4096));
  FirmwareImage region(held);
  std::vector<std::uint8_t> buffer(4096);
  EXPECT_TRUE(region.ReadFirmwareRegion(0, 4096, buffer.data()));
  EXPECT_EQ(buffer, Payload(4096));
  EXPECT_TRUE(region.ReadFirmwareRegion(4095, 1, buffer.data()));
  // A region reaching past the end of the payload is a failure, not bytes made up.
  EXPECT_FALSE(region.ReadFirmwareRegion(4096, 1, buffer.data()));
  EXPECT_FALSE(region.ReadFirmwareRegion(4090, 46, buffer.data()));
  EXPECT_FALSE(region.ReadFirmwareRegion(std::numeric_limits<std::uint32_t>::max(), 2, buffer.data()));
  EXPECT_EQ(region.FirmwareRegionCrc(0, 4096), Crc16(Payload(4096)));
  EXPECT_EQ(region.FirmwareRegionCrc(1, 4096), std::nullopt);
  // More than the 4096-byte buffer is refused.
  EXPECT_EQ(FirmwareImage(Held(Payload(8192))).FirmwareRegionCrc(0, 4097), std::nullopt);
}

TEST(FirmwareRegion, CrcOfRegion) {
  std::vector<std::uint8_t> payload{'1', '2', '3', '4', '5', '6', '7', '8', '9', 'x'};
  const ImageBytes held = Held(payload);
  FirmwareImage region(held);
  EXPECT_EQ(region.FirmwareRegionCrc(0, 9), 0x4B37);
  EXPECT_EQ(region.FirmwareRegionCrc(0, 0), 0xFFFF);
  EXPECT_EQ(region.FirmwareRegionCrc(9, 0), 0xFFFF);
  EXPECT_EQ(region.FirmwareRegionCrc(1, 9), Crc16(std::span(payload).subspan(1)));
  EXPECT_EQ(region.FirmwareRegionCrc(1, 10), std::nullopt);
}

TEST(FirmwareRegion, NoImageFailsEveryRegionEvenAnEmptyOne) {
  const ImageBytes none;
  FirmwareImage region(none);
  std::vector<std::uint8_t> buffer(46, 0x5A);
  EXPECT_FALSE(region.ReadFirmwareRegion(0, 46, buffer.data()));
  EXPECT_FALSE(region.ReadFirmwareRegion(0, 0, nullptr));
  EXPECT_EQ(region.FirmwareRegionCrc(0, 16), std::nullopt);
  EXPECT_EQ(region.FirmwareRegionCrc(0, 0), std::nullopt);
}

TEST(ImageBytes, KeepsTheHeaderAndTheAnnouncedPayloadOnly) {
  std::vector<std::uint8_t> file = FileOf(Payload(100));
  file[8] = 60;  // imageSize 60: the 40 bytes behind it are not the image's
  for (int i = 9; i < 12; ++i) file[i] = 0;
  const std::optional<ImageBytes> image = ImageBytes::FromFile(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->File().size(), 28U + 60U);
  EXPECT_EQ(image->Header().imageSize, 60U);
  EXPECT_TRUE(std::equal(image->Payload().begin(), image->Payload().end(), Payload(60).begin()));
  // Shorter than announced, shorter than a header, or announcing more than any image holds.
  file[8] = 101;
  EXPECT_FALSE(ImageBytes::FromFile(file));
  EXPECT_FALSE(ImageBytes::FromFile(std::vector<std::uint8_t>(27)));
  std::vector<std::uint8_t> huge(kLargestImageFile + 1);
  const std::uint64_t payload = kLargestImageFile + 1 - kFirmwareHeaderSize;
  for (int i = 0; i < 4; ++i) huge[8 + i] = static_cast<std::uint8_t>(payload >> (8 * i));
  EXPECT_FALSE(ImageBytes::FromFile(std::move(huge)));
}

}  // namespace
}  // namespace ombrix
