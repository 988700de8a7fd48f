// What a user is told of the boot loader interfaces a search could not open.
#include "cli/controllers/device_source.h"

#include <algorithm>

#include "cli/translation/translate.h"

namespace ombrix::cli {

// Builds the text in one pass over the interfaces, a line for each by the kind of its error. What
// to do about it is gathered in two flags and added after the lines, once however many interfaces
// share the cause.
std::string UnopenedAdvice(const std::vector<UnopenedInterface>& unopened) {
  std::string advice;
  std::vector<std::string> told;
  bool denied = false;
  bool held = false;
  for (const UnopenedInterface& interface : unopened) {
    // The first error that gives a line speaks for its path; later entries with the same path are
    // skipped.
    if (std::find(told.begin(), told.end(), interface.path) != told.end()) continue;
    told.push_back(interface.path);
    const char* path = interface.path.c_str();
    switch (interface.error.kind) {
      case HidError::Kind::AccessDenied:
        advice += AccessDeniedLine(interface.path);
        denied = true;
        break;
      case HidError::Kind::InUse:
        advice += FormatText(_("%s: held by another program (a controller in boot mode is there, but another "
                               "program has it open for itself)\n"),
                             path);
        held = true;
        break;
      case HidError::Kind::Failed:
        // Without a message from the backend, the system's error number alone has to tell the
        // cause.
        advice += interface.error.message.empty()
                      ? FormatText(_("%1$s: cannot be opened (system error %2$d)\n"), path, interface.error.systemCode)
                      : FormatText(_("%1$s: cannot be opened: %2$s (system error %3$d)\n"), path,
                                   interface.error.message.c_str(), interface.error.systemCode);
        break;
      case HidError::Kind::None:
      case HidError::Kind::NotFound:
        // The path is taken back, so a later entry for it with an error worth telling still gets
        // its line.
        told.pop_back();  // not there: nothing to tell
        break;
    }
  }
  // With one interface held and another denied, both pieces of advice follow, this one first.
  if (held) advice += _("Close the program that holds the controller (a configuration tool, a game launcher, a "
                        "browser page connected to it) and try again.\n");
  if (denied) advice += AccessDeniedAdvice();
  // Only the last newline goes, those between the lines stay. The test for empty comes first
  // because back() needs a character to read.
  if (!advice.empty() && advice.back() == '\n') advice.pop_back();
  return advice;
}

}  // namespace ombrix::cli
