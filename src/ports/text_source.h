#pragma once
// The localized texts by index (0..18), in the user's interface language, and the one
// diagnostic the handler leaves behind.
#include <string>

namespace ombrix {

class TextSource {
 public:
  virtual ~TextSource() = default;
  // UTF-8; empty when the text cannot be found.
  virtual std::string LoadLocalizedString(int index) = 0;
  // The user answered Cancel to the confirmation. The dialog writes its line to the debugger
  // output (OutputDebugStringW); a front end without a debugger does what suits it.
  virtual void OnConfirmationCancelled() = 0;
};

}  // namespace ombrix
