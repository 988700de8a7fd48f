// JSON written for scripts, every string first made valid UTF-8.
#include "cli/terminal/json_output.h"

#include "firmware/utf8_text.h"

namespace ombrix::cli {
namespace {

nlohmann::json WithValidText(const nlohmann::json& value) {
  // The library's default dump throws on a string that is not UTF-8, so strings are cleaned before
  // it sees them.
  if (value.is_string()) return ValidUtf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const nlohmann::json& item : value) out.push_back(WithValidText(item));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    // Should two keys become equal once cleaned, the later one overwrites the earlier.
    for (const auto& [key, item] : value.items()) out[ValidUtf8(key)] = WithValidText(item);
    return out;
  }
  return value;
}

}  // namespace

std::string JsonText(const nlohmann::json& value) {
  // Every string is valid by now; the handler only makes sure that nothing could still throw.
  return WithValidText(value).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonLine(const nlohmann::json& value) {
  return WithValidText(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WriteJsonDocument(Console& console, const nlohmann::json& value) { console.Document(JsonText(value)); }

}  // namespace ombrix::cli
