#pragma once
// What a report of the boot loader protocol is, in a few words, for the trace and for a person
// comparing two of them: "compare 0x002000 4096", "write 0x00102e 46", "answer compare status 0
// crc 0x1a2b". Read from the report's own fields with the device layer's layout and codes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ombrix::trace {

// The name of a command code ("compare", "write", "product-id", ...), or "0x..." for a code
// the boot loader does not know.
std::string CommandWord(std::uint32_t code);

// A report the host writes. Anything that is no command report says what it is not.
std::string DescribeRequest(std::span<const std::uint8_t> report);
// The flash address a request is about: a block's (compare, erase) or a piece's (write);
// nullopt for a request about none (begin, product-id, end, restart, version) or no command.
std::optional<std::uint32_t> RequestAddress(std::span<const std::uint8_t> report);
// A report the host read.
std::string DescribeAnswer(std::span<const std::uint8_t> report);

}  // namespace ombrix::trace
