#pragma once
// SHA-256 (FIPS 180-4), small and std only: the digest a manifest gives for each image, so a
// download or a copied file that is not byte for byte the published one is refused.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace ombrix {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  // Adds bytes; may be called any number of times before Finish.
  void Update(std::span<const std::uint8_t> bytes);
  // The digest of everything added. The object is spent afterwards: start a new one.
  Sha256Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> m_state;
  std::array<std::uint8_t, 64> m_block{};
  std::size_t m_filled = 0;
  std::uint64_t m_length = 0;  // bytes added so far
};

Sha256Digest Sha256Of(std::span<const std::uint8_t> bytes);

// 64 lowercase hex digits.
std::string DigestToHex(const Sha256Digest& digest);

}  // namespace ombrix
