#pragma once
// Message boxes. On Windows each one is owned by the dialog and holds the calling thread until
// the user closes it; a terminal front end prints and, for OK/Cancel, asks.
#include <string>
#include <string_view>

namespace ombrix {

enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // `text` and `caption` are UTF-8. A null caption means the application's title.
  // (Not named MessageBox: <windows.h> defines that name as a macro.)
  virtual MessageAnswer ShowMessageBox(std::string_view text, const std::string* caption = nullptr,
                                   MessageButtons buttons = MessageButtons::Ok) = 0;
};

}  // namespace ombrix
