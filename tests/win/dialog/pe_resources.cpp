/*
 * Loads a whole PE file into memory and turns its resource tree into a flat list of type, name,
 * language and bytes. ReadPeImage checks the signatures, reads the header fields and the section
 * table, and finds the file offset of the resource root. ResourceWalker then descends three
 * directory levels from there and copies the data of the leaves. All reads go through Bytes, which
 * throws on an offset past the end, and ReadPeImage turns that into nullopt. FindResource searches
 * the finished list.
 */
#include "win/dialog/pe_resources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ombrix::testing {
namespace {

class Bytes {
 public:
  explicit Bytes(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  bool Has(std::uint64_t offset, std::uint64_t size) const {
    // Written as a subtraction because offset + size could wrap around. The first test keeps the
    // subtraction itself from going below zero: with 10 bytes, offset 8 allows size 2 but not 3.
    return offset <= m_bytes.size() && size <= m_bytes.size() - offset;
  }
  std::uint16_t U16(std::uint64_t offset) const {
    if (!Has(offset, 2)) throw std::out_of_range("u16");
    return static_cast<std::uint16_t>(m_bytes[offset] | (m_bytes[offset + 1] << 8));
  }
  // The upper half is made unsigned before the shift, as a plain int would be shifted into its
  // sign bit.
  std::uint32_t U32(std::uint64_t offset) const { return U16(offset) | (std::uint32_t{U16(offset + 2)} << 16); }
  std::vector<std::uint8_t> Slice(std::uint64_t offset, std::uint64_t size) const {
    if (!Has(offset, size)) throw std::out_of_range("slice");
    return {m_bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            m_bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)};
  }

 private:
  std::vector<std::uint8_t> m_bytes;
};

struct Section {
  std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

class ResourceWalker {
 public:
  // The root is an offset in the file, not an RVA. The file is kept by reference and must outlive
  // the walker.
  ResourceWalker(const Bytes& file, std::vector<Section> sections, std::uint64_t root)
      : m_file(file), m_sections(std::move(sections)), m_root(root) {}

  void Walk(std::vector<PeResource>& out) {
    for (const auto& [type, typeDir] : Entries(m_root)) {
      // The top bit marks a subdirectory and is masked off; the rest counts from the resource
      // root, not from the current directory.
      for (const auto& [name, nameDir] : Entries(m_root + (typeDir & 0x7FFFFFFF))) {
        for (const auto& [language, leaf] : Entries(m_root + (nameDir & 0x7FFFFFFF))) {
          // The third level must point to data, so a set top bit here means a tree of another
          // shape.
          if (leaf & 0x80000000) throw std::runtime_error("a fourth level");
          const std::uint64_t entry = m_root + leaf;
          // Unlike the directory offsets, the data's address is an RVA and has to be mapped
          // through the sections.
          const std::uint32_t rva = m_file.U32(entry);
          const std::uint32_t size = m_file.U32(entry + 4);
          out.push_back({type, name, std::get<std::uint16_t>(language), m_file.Slice(FileOffset(rva), size)});
        }
      }
    }
  }

 private:
  // (id, offset-or-subdirectory) of each entry of the directory at `offset`.
  std::vector<std::pair<ResourceId, std::uint32_t>> Entries(std::uint64_t offset) {
    // Damaged entries can point to the same directory again and again, so the total is capped to
    // bound the work.
    if (++m_directories > 10000) throw std::runtime_error("too many directories");
    // Named entries are counted at 12 and numbered ones at 14. They follow each other in one
    // array, so one loop covers both.
    const std::uint32_t count = std::uint32_t{m_file.U16(offset + 12)} + m_file.U16(offset + 14);
    std::vector<std::pair<ResourceId, std::uint32_t>> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t at = offset + 16 + 8ull * i;
      const std::uint32_t id = m_file.U32(at);
      ResourceId key;
      if (id & 0x80000000) {
        const std::uint64_t string = m_root + (id & 0x7FFFFFFF);
        std::u16string name;
        // A stored name is a 16-bit length followed by that many UTF-16 units, without a
        // terminator.
        for (std::uint16_t n = 0, length = m_file.U16(string); n < length; ++n) {
          name += static_cast<char16_t>(m_file.U16(string + 2 + 2ull * n));
        }
        key = name;
      } else {
        key = static_cast<std::uint16_t>(id);
      }
      entries.emplace_back(key, m_file.U32(at + 4));
    }
    return entries;
  }

  std::uint64_t FileOffset(std::uint32_t rva) const {
    for (const Section& s : m_sections) {
      // Comparing first keeps the subtraction from wrapping. For a section at 0x3000 with raw
      // offset 0x800, RVA 0x3010 becomes 0x810.
      if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize)) {
        return std::uint64_t{s.rawOffset} + (rva - s.virtualAddress);
      }
    }
    throw std::runtime_error("rva outside the sections");
  }

  const Bytes& m_file;
  std::vector<Section> m_sections;
  std::uint64_t m_root;
  int m_directories = 0;
};

}  // namespace

std::optional<PeImage> ReadPeImage(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  const Bytes file(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(stream), {}));
  // The reader throws on any offset outside the file; that stays inside this function.
  try {
    if (file.U16(0) != 0x5A4D) return std::nullopt;  // "MZ"
    const std::uint32_t pe = file.U32(0x3C);
    if (file.U32(pe) != 0x00004550) return std::nullopt;  // "PE\0\0"
    PeImage image;
    const std::uint64_t coff = pe + 4;
    image.machine = file.U16(coff);
    const std::uint16_t sectionCount = file.U16(coff + 2);
    const std::uint16_t optionalSize = file.U16(coff + 16);
    const std::uint64_t optional = coff + 20;
    image.magic = file.U16(optional);
    image.subsystem = file.U16(optional + 68);
    // PE32+ has wider fields before the data directories, so they begin 16 bytes later than in
    // PE32.
    const std::uint64_t directories = optional + (image.magic == 0x20B ? 112 : 96);
    // The resource directory is entry 2 of 8-byte entries.
    const std::uint32_t resourceRva = file.U32(directories + 2 * 8);
    std::vector<Section> sections;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
      // The section table starts where the optional header ends, and the file itself states that
      // header's size.
      const std::uint64_t at = optional + optionalSize + 40ull * i;
      sections.push_back({file.U32(at + 12), file.U32(at + 8), file.U32(at + 20), file.U32(at + 16)});
    }
    // No resources is a valid result, while an address that no section holds gives nullopt below.
    if (resourceRva == 0) return image;
    std::uint64_t root = 0;
    bool found = false;
    for (const Section& s : sections) {
      if (resourceRva >= s.virtualAddress && resourceRva - s.virtualAddress < s.rawSize) {
        root = std::uint64_t{s.rawOffset} + (resourceRva - s.virtualAddress);
        found = true;
      }
    }
    if (!found) return std::nullopt;
    ResourceWalker(file, sections, root).Walk(image.resources);
    return image;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The pointer leads into the image and is good as long as its list is unchanged. With several
// languages the first in file order wins.
const PeResource* FindResource(const PeImage& image, std::uint16_t type, std::uint16_t name) {
  for (const PeResource& resource : image.resources) {
    if (resource.type == ResourceId{type} && resource.name == ResourceId{name}) return &resource;
  }
  return nullptr;
}

}  // namespace ombrix::testing
