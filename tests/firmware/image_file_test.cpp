// Region reads of the image payload: where they read, when they fail, and that each call stands
// alone.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "firmware/crc16.h"
#include "firmware/firmware_image.h"
#include "support/memory_image_file.h"
#include "firmware/std_image_file.h"
#include "firmware/temp_file.h"

namespace ombrix {
namespace {

using testing::MemoryImageFile;
using testing::TempFile;

// A header of 0xAA bytes and a payload in which every byte depends on its address, so a read
// from the wrong offset cannot go unnoticed.
std::uint8_t PayloadByte(std::uint32_t address) { return static_cast<std::uint8_t>(address ^ (address >> 8)); }

std::vector<std::uint8_t> Payload(std::uint32_t size) {
  std::vector<std::uint8_t> payload(size);
  for (std::uint32_t a = 0; a < size; ++a) payload[a] = PayloadByte(a);
  return payload;
}

std::vector<std::uint8_t> ImageBytes(const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> bytes(28, 0xAA);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

TEST(StdImageFile, ReadsExactlyOrSaysWhy) {
  std::vector<std::uint8_t> contents(100);
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<std::uint8_t>(i + 1);
  const TempFile file(contents);
  struct Case {
    std::uint64_t offset;
    std::size_t size;
    ImageRead expected;
  };
  const Case cases[] = {
      {0, 100, ImageRead::Ok},    {90, 10, ImageRead::Ok},    {90, 11, ImageRead::Short},
      {100, 0, ImageRead::Ok},    {150, 4, ImageRead::Short}, {std::numeric_limits<std::uint64_t>::max() - 2, 2,
                                                               ImageRead::Short},
  };
  StdImageFile image;
  for (const auto& c : cases) {
    std::vector<std::uint8_t> buffer(c.size, 0);
    std::uint64_t fileSize = 0;
    EXPECT_EQ(image.Read(file.Path(), c.offset, buffer, &fileSize), c.expected) << c.offset << "+" << c.size;
    EXPECT_EQ(fileSize, 100U);
    if (c.expected == ImageRead::Ok && c.size != 0) {
      EXPECT_EQ(std::memcmp(buffer.data(), &contents[c.offset], c.size), 0) << c.offset;
    }
  }
  std::uint8_t one = 0;
  EXPECT_EQ(image.Read(file.Path().string() + ".missing", 0, std::span(&one, 1), nullptr), ImageRead::OpenFailed);
}

class FirmwareRegionTest : public ::testing::Test {
 protected:
  void UseImage(const TempFile& file) { m_firmwarePath = file.Path(); }

  StdImageFile m_stdFile;
  std::filesystem::path m_firmwarePath;
  FirmwareImage m_region{m_stdFile, m_firmwarePath};
};

TEST_F(FirmwareRegionTest, AddressMapsToFileOffset28PlusAddress) {
  const TempFile file(ImageBytes(Payload(8192)));
  UseImage(file);
  // The block at 4096 starts at file offset 4124: the bytes read are the payload's, not the
  // header's or those 28 bytes further on.
  std::vector<std::uint8_t> buffer(46);
  ASSERT_TRUE(m_region.ReadFirmwareRegion(4096, 46, buffer.data()));
  for (std::uint32_t i = 0; i < 46; ++i) EXPECT_EQ(buffer[i], PayloadByte(4096 + i)) << i;
  ASSERT_TRUE(m_region.ReadFirmwareRegion(0, 1, buffer.data()));
  EXPECT_EQ(buffer[0], PayloadByte(0));
}

TEST_F(FirmwareRegionTest, PayloadOfOneBlockEndsAtFileOffset4123) {
  const TempFile file(ImageBytes(Payload(4096)));
  UseImage(file);
  std::vector<std::uint8_t> buffer(4096);
  EXPECT_TRUE(m_region.ReadFirmwareRegion(0, 4096, buffer.data()));
  EXPECT_EQ(buffer, Payload(4096));
  EXPECT_TRUE(m_region.ReadFirmwareRegion(4095, 1, buffer.data()));
  // A region reaching past the end of the file is a failure, not bytes made up.
  EXPECT_FALSE(m_region.ReadFirmwareRegion(4096, 1, buffer.data()));
  EXPECT_FALSE(m_region.ReadFirmwareRegion(4090, 46, buffer.data()));
  EXPECT_EQ(m_region.FirmwareRegionCrc(0, 4096), Crc16(Payload(4096)));
  EXPECT_EQ(m_region.FirmwareRegionCrc(1, 4096), std::nullopt);
}

TEST_F(FirmwareRegionTest, CrcOfRegion) {
  std::vector<std::uint8_t> payload{'1', '2', '3', '4', '5', '6', '7', '8', '9', 'x'};
  const TempFile file(ImageBytes(payload));
  UseImage(file);
  EXPECT_EQ(m_region.FirmwareRegionCrc(0, 9), 0x4B37);
  EXPECT_EQ(m_region.FirmwareRegionCrc(0, 0), 0xFFFF);
  EXPECT_EQ(m_region.FirmwareRegionCrc(9, 0), 0xFFFF);
  EXPECT_EQ(m_region.FirmwareRegionCrc(1, 9), Crc16(std::span(payload).subspan(1)));
  EXPECT_EQ(m_region.FirmwareRegionCrc(1, 10), std::nullopt);
}

TEST_F(FirmwareRegionTest, MissingImageFailsEveryRegionEvenAnEmptyOne) {
  m_firmwarePath = std::filesystem::temp_directory_path() / "ombrix-no-such-image.dat";
  std::vector<std::uint8_t> buffer(46, 0x5A);
  EXPECT_FALSE(m_region.ReadFirmwareRegion(0, 46, buffer.data()));
  EXPECT_FALSE(m_region.ReadFirmwareRegion(0, 0, nullptr));
  EXPECT_EQ(m_region.FirmwareRegionCrc(0, 16), std::nullopt);
  EXPECT_EQ(m_region.FirmwareRegionCrc(0, 0), std::nullopt);
}

TEST_F(FirmwareRegionTest, EveryCallReadsTheFileAfresh) {
  const TempFile file(ImageBytes(std::vector<std::uint8_t>(64, 0x11)));
  UseImage(file);
  std::uint8_t byte = 0;
  ASSERT_TRUE(m_region.ReadFirmwareRegion(10, 1, &byte));
  EXPECT_EQ(byte, 0x11);
  const std::optional<std::uint16_t> before = m_region.FirmwareRegionCrc(0, 64);
  file.Write(ImageBytes(std::vector<std::uint8_t>(64, 0x22)));
  ASSERT_TRUE(m_region.ReadFirmwareRegion(10, 1, &byte));
  EXPECT_EQ(byte, 0x22);
  EXPECT_NE(m_region.FirmwareRegionCrc(0, 64), before);
}

TEST(FirmwareRegion, OneOpenPerCallOfTheChosenPathAndNoneForAnOversizedCrc) {
  MemoryImageFile file;
  file.SetPayload(Payload(8192));
  const std::filesystem::path firmwarePath = "/images/pad.dat";
  FirmwareImage region(file, firmwarePath);
  std::uint8_t buffer[4] = {};
  EXPECT_TRUE(region.ReadFirmwareRegion(0, 4, buffer));
  EXPECT_TRUE(region.FirmwareRegionCrc(0, 4096).has_value());
  EXPECT_EQ(file.opens, 2);
  EXPECT_EQ(file.lastPath, std::filesystem::path("/images/pad.dat"));
  // More than the 4096-byte buffer is refused before the file is touched.
  EXPECT_EQ(region.FirmwareRegionCrc(0, 4097), std::nullopt);
  EXPECT_EQ(file.opens, 2);
}

}  // namespace
}  // namespace ombrix
