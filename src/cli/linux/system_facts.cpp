// What Linux tells about where we run: whether stdout and stdin are terminals, how wide the
// terminal is, the system's name for a trace, and the user's language (the message locale that
// LC_ALL, LC_MESSAGES or LANG names).
#include <sys/ioctl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "cli/terminal/language.h"
#include "cli/terminal/terminal_facts.h"
#include "cli/trace/trace_header.h"

namespace ombrix::cli {

// The terminal and the system.

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<std::size_t> TerminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

// The kernel, as uname tells it.
std::string SystemName() {
  utsname name{};
  if (uname(&name) != 0) return "Linux";
  return std::string(name.sysname) + " " + name.release + " " + name.version + " " + name.machine;
}

// The text set, from the message locale.

namespace {

// Simplified Chinese: zh_CN, zh_SG or plain zh, with any encoding or modifier ("zh_CN.UTF-8",
// "zh.UTF-8", "zh_SG@x"); zh_TW, zh_HK and the others are Traditional and keep English.
bool NamesChineseSimplified(std::string_view name) {
  if (const std::size_t end = name.find_first_of(".@"); end != std::string_view::npos) name = name.substr(0, end);
  return name == "zh" || name == "zh_CN" || name == "zh_SG";
}

bool IsCLocale(std::string_view name) { return name == "C" || name == "POSIX"; }

}  // namespace

TextSet TextSetFromEnvironment() {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    locale = value;
    break;
  }
  if (locale.empty() || IsCLocale(locale)) return TextSet::English;
  const char* languages = std::getenv("LANGUAGE");
  if (languages == nullptr || *languages == '\0')
    return NamesChineseSimplified(locale) ? TextSet::Chinese : TextSet::English;
  std::string_view rest = languages;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (IsCLocale(entry)) return TextSet::English;
    if (NamesChineseSimplified(entry)) return TextSet::Chinese;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return TextSet::English;
}

}  // namespace ombrix::cli
