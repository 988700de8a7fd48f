// The one judgement of an image file that the pre-flight check, ombrix-update and the page
// share: where "complete" begins, and the blocks the payload spans.
#include <gtest/gtest.h>

#include <vector>

#include "support/memory_image_file.h"
#include "update/image_description.h"

namespace ombrix {
namespace {

// A file of `length` bytes whose header (when it has one) announces `imageSize` payload bytes.
std::vector<std::uint8_t> ImageBytes(std::uint32_t imageSize, std::size_t length) {
  std::vector<std::uint8_t> bytes(length, 0xA5);
  // The `i < length` bound matters for the 27-byte case, where a full header's worth of zeroes
  // would run past the end of the vector.
  for (std::size_t i = 0; i < kFirmwareHeaderSize && i < length; ++i) bytes[i] = 0;
  // The announced size sits at offset 8, little-endian, and is written only when the whole header
  // fits; for a shorter file `imageSize` is dropped.
  if (length >= kFirmwareHeaderSize) PutLe32(&bytes[8], imageSize);
  return bytes;
}

TEST(ImageDescription, CompleteOnlyWhenTheFileHoldsEveryAnnouncedByte) {
  const struct {
    const char* name;
    std::uint32_t imageSize;
    std::size_t fileLength;
    // What reading the header alone yields; an oversized or incomplete image still reads as None
    // here.
    ImageProblem read;
    // The final verdict, once the announced size is weighed against the limit and the file length.
    // TooLarge wins over Incomplete: the 0xFFFFFFFF row has only 16 payload bytes, yet expects
    // TooLarge.
    ImageProblem refusal;
    // Rounded up to whole 4096-byte blocks, so 4097 gives 2. For 0xFFFFFFFF, adding 4095 in 32
    // bits would wrap and give 0 instead of 1048576.
    std::uint32_t blocks;
  } cases[] = {
      {"exactly header and payload", 4096, 28 + 4096, ImageProblem::None, ImageProblem::None, 1},
      {"one payload byte missing", 4096, 28 + 4095, ImageProblem::None, ImageProblem::Incomplete, 1},
      {"more than announced", 4096, 28 + 5000, ImageProblem::None, ImageProblem::None, 1},
      {"one byte into a second block", 4097, 28 + 4097, ImageProblem::None, ImageProblem::None, 2},
      {"an empty payload", 0, 28, ImageProblem::None, ImageProblem::None, 0},
      {"shorter than the header", 0, 27, ImageProblem::TooShort, ImageProblem::TooShort, 0},
      {"the largest size announced, in a small file", 0xFFFFFFFF, 28 + 16, ImageProblem::None, ImageProblem::TooLarge,
       1048576},
      {"the largest image any controller takes", 16 * 1024 * 1024, 28 + 16, ImageProblem::None,
       ImageProblem::Incomplete, 4096},
  };
  for (const auto& c : cases) {
    testing::MemoryImageFile file;
    file.Store("image.dat", ImageBytes(c.imageSize, c.fileLength));
    const ImageDescription image = DescribeImage(file, "image.dat");
    EXPECT_EQ(image.read, c.read) << c.name;
    EXPECT_EQ(image.fileSize, c.fileLength) << c.name;
    EXPECT_EQ(image.Problem(), c.refusal) << c.name;
    EXPECT_EQ(image.Complete(), c.refusal == ImageProblem::None) << c.name;
    // Without a readable header there is no announced size to derive these from.
    if (c.read == ImageProblem::None) {
      // Widened before adding, since 28 + 0xFFFFFFFF does not fit in 32 bits.
      EXPECT_EQ(image.NeededSize(), 28 + std::uint64_t{c.imageSize}) << c.name;
      EXPECT_EQ(image.Blocks(), c.blocks) << c.name;
    }
  }
}

TEST(ImageDescription, AFileThatCannotBeOpenedIsNotComplete) {
  testing::MemoryImageFile file;
  file.missing = true;
  const ImageDescription image = DescribeImage(file, "gone.dat");
  EXPECT_EQ(image.read, ImageProblem::NotOpened);
  EXPECT_EQ(image.Problem(), ImageProblem::NotOpened);
  EXPECT_FALSE(image.Complete());
  // A failed open is final: exactly one attempt, no retry.
  EXPECT_EQ(file.opens, 1);
}

}  // namespace
}  // namespace ombrix
