// The system a trace was recorded on: the Windows version as the kernel tells it (GetVersionEx
// answers what the program's manifest claims, not what runs), and Wine's when it is Wine.
#include <windows.h>

#include <cstdio>

#include "cli/trace/trace_header.h"

namespace ombrix::cli {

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

}  // namespace ombrix::cli
