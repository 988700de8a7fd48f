// Versions, beta numbers and ids written and read as the command line shows them.
#include "shared/version_text.h"

#include "firmware/number_text.h"

namespace ombrix {

std::string FormatVersion(std::uint16_t hundredths) { return FormatHundredths(hundredths); }

std::string FormatVersionWithBeta(std::uint16_t hundredths, std::uint16_t beta) {
  std::string text = FormatVersion(hundredths);
  if (beta != 0) text += " beta " + std::to_string(beta);
  return text;
}

std::string FormatVersionValue(std::uint32_t versionValue) {
  // 0x000300E7 splits into 0x00E7 = 231 and 0x0003, which reads "2.31 beta 3"; with a high half of
  // 0 the suffix is left out.
  return FormatVersionWithBeta(static_cast<std::uint16_t>(versionValue & 0xFFFFu),
                               static_cast<std::uint16_t>(versionValue >> 16));
}

std::string FormatId(std::uint32_t id) { return FormatHexId(id); }

std::optional<std::uint16_t> ParseVersion(std::string_view text) { return ParseHundredths(text); }

}  // namespace ombrix
