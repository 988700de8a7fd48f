#pragma once
// How versions and ids are written on the command line: versions in hundredths as "2.31",
// beta numbers behind them, USB and product ids as four lowercase hex digits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "firmware/number_text.h"  // ParseHexId, and the readings these forward to

namespace ombrix {

// "2.31" for 231: the figure the dialog shows, exactly (integer arithmetic, two decimals).
std::string FormatVersion(std::uint16_t hundredths);

// "2.31" for a release, "2.31 beta 3" when the beta number is not 0.
std::string FormatVersionWithBeta(std::uint16_t hundredths, std::uint16_t beta);

// The same for a version value as the boot loader answers it (version low, beta high).
std::string FormatVersionValue(std::uint32_t versionValue);

// Lowercase hexadecimal without prefix, at least four digits: "c3a7", "0001", "1c3be".
std::string FormatId(std::uint32_t id);

// Parses "2", "2.3" or "2.31" into hundredths (231); nullopt for anything else, for more than
// two decimals, or above 655.35.
std::optional<std::uint16_t> ParseVersion(std::string_view text);

}  // namespace ombrix
