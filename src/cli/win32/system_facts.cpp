// What Windows tells about where we run: whether stdout and stdin are terminals, the width of
// the console window, the system's name for a trace, and the user's interface language.
#include <windows.h>

#include <cstdio>

#include "cli/terminal/language.h"
#include "cli/terminal/terminal_facts.h"
#include "cli/trace/trace_header.h"

namespace ombrix::cli {

// The console and the system.

namespace {

bool ConsoleMode(DWORD handleKind, DWORD& mode) { return ::GetConsoleMode(::GetStdHandle(handleKind), &mode) != 0; }

}  // namespace

// A console counts as a terminal for the progress display only when it takes virtual terminal
// sequences (ProgramEnvironment turned them on where it could): the lines are redrawn in place
// with them. Any other console gets one line per step, as a pipe does.
bool StdoutIsTerminal() {
  DWORD mode = 0;
  return ConsoleMode(STD_OUTPUT_HANDLE, mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool StdinIsTerminal() {
  DWORD mode = 0;
  return ConsoleMode(STD_INPUT_HANDLE, mode);
}

std::optional<std::size_t> TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
  // The visible window, not the buffer (which may be far wider and scroll sideways).
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (columns <= 0) return std::nullopt;
  return static_cast<std::size_t>(columns);
}

// The Windows version as the kernel tells it (GetVersionEx answers what the program's manifest
// claims, not what runs), and Wine's when it is Wine.
std::string SystemName() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return "Windows";
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto getVersion = reinterpret_cast<RtlGetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  std::string text = "Windows";
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (getVersion != nullptr && getVersion(&version) == 0) {
    char figures[48];
    std::snprintf(figures, sizeof figures, " %lu.%lu.%lu", version.dwMajorVersion, version.dwMinorVersion,
                  version.dwBuildNumber);
    text += figures;
  }
  using WineVersionFunction = const char*(CDECL*)();
  const auto wineVersion = reinterpret_cast<WineVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  if (wineVersion != nullptr) text += std::string(" (Wine ") + wineVersion() + ")";
  return text;
}

// As the dialog decides: the user's interface language, Chinese (PRC) or not.
TextSet TextSetFromEnvironment() { return TextSetForLanguage(::GetUserDefaultUILanguage()); }

}  // namespace ombrix::cli
