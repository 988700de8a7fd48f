#include "manifest/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ombrix {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The published test vectors: no block, one block, the 56-byte message whose padding needs a
// second block, and two blocks.
TEST(Sha256, PublishedVectors) {
  const struct {
    std::string_view message;
    std::string_view digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
  };
  for (const auto& c : cases) EXPECT_EQ(DigestToHex(Sha256Of(Bytes(c.message))), c.digest) << c.message;
}

// One million 'a', added in pieces that straddle every block boundary differently.
TEST(Sha256, MillionTimesAInUnevenPieces) {
  const std::string piece(7, 'a');
  Sha256 hash;
  std::size_t added = 0;
  for (; added + piece.size() <= 1'000'000; added += piece.size()) hash.Update(Bytes(piece));
  hash.Update(Bytes(std::string(1'000'000 - added, 'a')));
  EXPECT_EQ(DigestToHex(hash.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace ombrix
