#pragma once
// A small reader of the resources of a PE file (PE32 or PE32+), so the tests can look at the
// resources of both builds of update.exe byte for byte, whatever the build they run in.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ombrix::testing {

// A resource type or name: a number, or a name (UTF-16 as stored).
using ResourceId = std::variant<std::uint16_t, std::u16string>;

struct PeResource {
  ResourceId type;
  ResourceId name;
  std::uint16_t language;
  std::vector<std::uint8_t> data;
};

struct PeImage {
  std::uint16_t machine = 0;    // 0x014C i386, 0x8664 x86-64
  std::uint16_t magic = 0;      // 0x10B PE32, 0x20B PE32+
  std::uint16_t subsystem = 0;  // 2 Windows GUI, 3 console
  std::vector<PeResource> resources;
};

// Reads `path`. nullopt when it is not a PE file we can read; every offset is checked against
// the file, so a damaged file gives nullopt rather than a crash.
std::optional<PeImage> ReadPeImage(const std::string& path);

// The resource of this type and name (any language); nullptr when there is none.
const PeResource* FindResource(const PeImage& image, std::uint16_t type, std::uint16_t name);

}  // namespace ombrix::testing
