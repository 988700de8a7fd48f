// Real time on Windows: the tick count read, and Sleep, in pieces for waits past a DWORD.
#include "platform/win32/win32_clock.h"

#include <windows.h>

std::chrono::milliseconds Win32Clock::Now() {
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(::GetTickCount64()));
}

void Win32Clock::Sleep(std::chrono::milliseconds duration) {
  if (duration.count() <= 0) return;
  // Longer waits than a DWORD of milliseconds are taken in pieces (none of ours is).
  auto left = duration.count();
  while (left > 0) {
    const auto piece = left > 0x7FFFFFFF ? 0x7FFFFFFF : left;
    ::Sleep(static_cast<DWORD>(piece));
    left -= piece;
  }
}
