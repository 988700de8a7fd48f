// The page's text set chosen from the browser's language tag.
#include "web/page_language.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace ombrix::web {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

// zh with a Simplified script or none: zh, zh-Hans, zh-CN, zh-SG, zh-Hans-CN... A Traditional
// script, stated (zh-Hant) or meant by the region (zh-TW, zh-HK, zh-MO), keeps English until
// there is a Traditional table.
TextSet TextSetForLanguageTag(std::string_view tag) {
  const std::string lower = Lower(tag);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= lower.size();) {
    const std::size_t end = std::min(lower.find_first_of("-_", start), lower.size());
    parts.push_back(std::string_view(lower).substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty() || parts[0] != "zh") return TextSet::English;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part == "hans") return TextSet::Chinese;
    if (part == "hant" || part == "tw" || part == "hk" || part == "mo") return TextSet::English;
  }
  return TextSet::Chinese;
}

}  // namespace ombrix::web
