/*
 * Joins strings in the order given, with a separator looked up through _().
 */
#include "cli/translation/word_list.h"

#include "cli/translation/translate.h"

namespace ombrix::cli {

std::string JoinedList(const std::vector<std::string>& items) {
  std::string joined;
  // Testing the result, not the position, means leading empty items add no separator: {"", "a"}
  // gives "a".
  for (const std::string& item : items) joined += (joined.empty() ? "" : _(", ")) + item;
  return joined;
}

}  // namespace ombrix::cli
