#include "manifest/image_check.h"
#include "manifest/refusal_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "firmware/firmware_header.h"

namespace ombrix {
namespace {

// An image of `payload` bytes for product `productId`, version `version` beta `beta`.
std::vector<std::uint8_t> Image(std::uint32_t productId, std::uint16_t version, std::uint16_t beta) {
  // A 28-byte header and 300 bytes of payload. The vector starts zeroed, so header bytes not
  // written below stay 0.
  std::vector<std::uint8_t> bytes(28 + 300);
  PutLe16(bytes.data(), version);
  PutLe16(bytes.data() + 2, beta);
  // The length field counts the payload alone, without the header.
  PutLe32(bytes.data() + 8, 300);
  PutLe32(bytes.data() + 12, productId);
  // The cast keeps the low 8 bits, giving a payload that varies: byte 28 is 196, and byte 37 is
  // 259 - 256 = 3.
  for (std::size_t i = 28; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return bytes;
}

// Id, version and beta are fixed and only the digest follows the file. size stays unset, so the
// length is not compared unless a test sets it.
ManifestEntry EntryFor(const std::vector<std::uint8_t>& file) {
  ManifestEntry entry{.productId = 0xC3BE, .version = 231, .beta = 2, .file = "fw.dat", .sha256 = Sha256Of(file)};
  return entry;
}

TEST(ImageCheck, TheFileTheEntryNames) {
  const std::vector<std::uint8_t> file = Image(0xC3BE, 231, 2);
  EXPECT_EQ(CheckImage(file, EntryFor(file)), ImageProblem::None);
}

TEST(ImageCheck, ChangedBytesAreRefusedWhereverTheyAre) {
  const std::vector<std::uint8_t> published = Image(0xC3BE, 231, 2);
  for (const std::size_t at : {std::size_t{0}, std::size_t{20}, published.size() - 1}) {
    std::vector<std::uint8_t> tampered = published;
    tampered[at] ^= 1;
    EXPECT_EQ(CheckImage(tampered, EntryFor(published)), ImageProblem::OtherDigest) << at;
  }
  std::vector<std::uint8_t> cut = published;
  cut.pop_back();
  EXPECT_EQ(CheckImage(cut, EntryFor(published)), ImageProblem::OtherDigest);
  // With its length in the entry, a cut file is known by that first.
  ManifestEntry sized = EntryFor(published);
  sized.size = published.size();
  EXPECT_EQ(CheckImage(cut, sized), ImageProblem::OtherSize);
  EXPECT_EQ(CheckImage(published, sized), ImageProblem::None);
}

// The maker's digest is right, but the file is not what the entry says it is.
TEST(ImageCheck, HeaderMustBeTheEntrys) {
  const struct {
    std::vector<std::uint8_t> file;
    ImageProblem match;
  } cases[] = {
      {Image(0xC3B2, 231, 2), ImageProblem::OtherProduct},
      {Image(0x1C3BE, 231, 2), ImageProblem::OtherProduct},
      {Image(0xC3BE, 230, 2), ImageProblem::OtherVersion},
      {Image(0xC3BE, 231, 0), ImageProblem::OtherVersion},
      {std::vector<std::uint8_t>(27, 0), ImageProblem::TooShort},
  };
  for (const auto& c : cases) {
    ManifestEntry entry = EntryFor(Image(0xC3BE, 231, 2));
    entry.sha256 = Sha256Of(c.file);
    EXPECT_EQ(CheckImage(c.file, entry), c.match);
    EXPECT_NE(ImageProblemText(c.match, TextSet::English), "");
    EXPECT_NE(ImageProblemText(c.match, TextSet::Chinese), "");
  }
}

// The one read from an entry to an update's image: the very bytes checked, or why not, in the
// words ombrix-update and the page both show.
TEST(ImageCheck, ImageForEntryTakesTheCheckedBytesOrSaysWhy) {
  const std::vector<std::uint8_t> published = Image(0xC3BE, 231, 2);
  const EntryImage taken = ImageForEntry(published, EntryFor(published));
  ASSERT_EQ(taken.problem, ImageProblem::None);
  EXPECT_TRUE(std::equal(published.begin(), published.end(), taken.image.File().begin(), taken.image.File().end()));

  // The maker published a file cut short: its digest is right, its payload is not all there.
  const std::vector<std::uint8_t> cut(published.begin(), published.end() - 1);
  const EntryImage refused = ImageForEntry(cut, EntryFor(cut));
  EXPECT_EQ(refused.problem, ImageProblem::Incomplete);
  EXPECT_TRUE(refused.image.Empty());
  EXPECT_EQ(ImageProblemText(refused.problem, TextSet::English), "it is shorter than its header announces");
  EXPECT_EQ(ImageForEntry(published, EntryFor(cut)).problem, ImageProblem::OtherDigest);
}

}  // namespace
}  // namespace ombrix
