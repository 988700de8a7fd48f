#pragma once
// The localized texts by index (0..18), in the user's interface language, and the debugger line.
#include <string>
#include <string_view>

namespace ombrix {

class TextSource {
 public:
  virtual ~TextSource() = default;
  // UTF-8; empty when the text cannot be found.
  virtual std::string LoadLocalizedString(int index) = 0;
  // One line to the debugger output (OutputDebugStringW on Windows).
  virtual void DebugOutput(std::string_view line) = 0;
};

}  // namespace ombrix
