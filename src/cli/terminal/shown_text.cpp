// Control characters escaped for a line for a person.
#include "cli/terminal/shown_text.h"

#include <cstdio>

#include "firmware/utf8_text.h"

namespace ombrix::cli {

std::string ShownText(std::string_view text) {
  const std::string valid = ValidUtf8(text);
  std::string shown;
  shown.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const auto byte = static_cast<unsigned char>(valid[i]);
    char escape[8];
    if (byte < 0x20 || byte == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    } else if (byte == 0xc2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xa0) {
      // U+0080..U+009F, two bytes in valid UTF-8: C2 80..C2 9F.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(valid[++i]));
      shown += escape;
    } else {
      shown += valid[i];
    }
  }
  return shown;
}

}  // namespace ombrix::cli
