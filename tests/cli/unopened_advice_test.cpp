// What ombrix-update tells of boot loader interfaces that a search could not open: a line for
// each, in words for why, then what to do about each kind once.
#include <gtest/gtest.h>

#include "cli/controllers/device_source.h"

namespace ombrix::cli {
namespace {

// Fills in only what the cases vary. The code defaults to 0 and the message to empty, so a case
// that leaves them out shows which text comes from the kind alone.
UnopenedInterface Unopened(std::string path, HidError::Kind kind, int code = 0, std::string message = {}) {
  return {.path = std::move(path), .location = {}, .error = {.kind = kind, .systemCode = code, .message = std::move(message)}};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Checks fragments of the advice, not the whole text, so the wording around them may change
// without breaking a case.
TEST(UnopenedAdvice, SaysForEachInterfaceWhyAndOnceWhatToDo) {
  // The match is case-sensitive: the system's own "Permission denied", passed in below, would not
  // satisfy this lower-case text, which has to be chosen from the kind.
  const std::string denied = "/dev/hidraw3: permission denied";
  const std::string held = "/dev/hidraw4: held by another program";
  const std::string udev = "packaging/70-ombrix-update.rules";
  const std::string close = "Close the program that holds the controller";
  const struct {
    const char* name;
    std::vector<UnopenedInterface> unopened;
    // An empty `present` also demands that the advice as a whole is empty, so a case that expects
    // text must list at least one part of it here.
    std::vector<std::string> present, absent;
  } cases[] = {
      {"nothing unopened: nothing said", {}, {}, {denied, udev, close}},
      {"refused to this user: the udev rule",
       {Unopened("/dev/hidraw3", HidError::Kind::AccessDenied, 13, "Permission denied")},
       {denied, udev},
       {close}},
      {"held: close the other program",
       {Unopened("/dev/hidraw4", HidError::Kind::InUse, 16, "Device or resource busy")},
       {held, close},
       {udev}},
      {"another failure: the system's words and code",
       {Unopened("/dev/hidraw5", HidError::Kind::Failed, 5, "Input/output error")},
       {"/dev/hidraw5: cannot be opened: Input/output error (system error 5)"},
       {udev, close}},
      {"another failure without words", {Unopened("/dev/hidraw5", HidError::Kind::Failed, 71)},
       {"/dev/hidraw5: cannot be opened (system error 71)"}, {}},
      {"gone since the list: not the user's business", {Unopened("/dev/hidraw6", HidError::Kind::NotFound)}, {},
       {"/dev/hidraw6"}},
      {"both kinds: both lines, both advices",
       {Unopened("/dev/hidraw3", HidError::Kind::AccessDenied), Unopened("/dev/hidraw4", HidError::Kind::InUse)},
       {denied, held, udev, close},
       {}},
  };
  for (const auto& c : cases) {
    const std::string advice = UnopenedAdvice(c.unopened);
    // For the NotFound case this rules out any text at all, where `absent` alone would only rule
    // out the path.
    EXPECT_EQ(advice.empty(), c.present.empty()) << c.name;
    for (const std::string& part : c.present) EXPECT_TRUE(Has(advice, part)) << c.name << ": " << advice;
    for (const std::string& part : c.absent) EXPECT_FALSE(Has(advice, part)) << c.name << ": " << advice;
    // The emptiness test comes first because back() on an empty string is undefined.
    EXPECT_FALSE(!advice.empty() && advice.back() == '\n') << c.name;  // the console ends the line
  }
}

TEST(UnopenedAdvice, TellsAnInterfaceOnceHoweverOftenTheSearchesMetIt) {
  // A command may search twice (the selection, then the check) and meet the same node each time.
  const UnopenedInterface twice = Unopened("/dev/hidraw3", HidError::Kind::AccessDenied);
  const std::string advice = UnopenedAdvice({twice, twice});
  // A second mention would put the last occurrence further on than the first, and the two offsets
  // would differ.
  EXPECT_EQ(advice.find("/dev/hidraw3"), advice.rfind("/dev/hidraw3")) << advice;
}

}  // namespace
}  // namespace ombrix::cli
