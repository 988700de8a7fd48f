#pragma once
// How many kernel handles this process holds, to show that an operation closes every handle
// (device, event, SetupAPI set) it opened.
#include <windows.h>

#include <thread>

namespace ombrix::test {

// Handles the system may create for itself while a test runs and keep for good (Wine makes a
// critical section's event on its first contention). A leak of ours grows with every
// repetition, so tests repeat an operation many more times than this.
inline constexpr unsigned kSystemHandleSlack = 3;

inline unsigned ProcessHandleCount() {
  // The first thread a process starts makes the thread library create handles of its own that
  // it keeps for good; start one before the first count so they are in every count.
  static const bool threadLibraryReady = [] {
    std::thread([] {}).join();
    return true;
  }();
  static_cast<void>(threadLibraryReady);

  DWORD count = 0;
  if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count != 0) return count;
  // Wine answers GetProcessHandleCount with 0; its handle values are small and dense, so
  // probing each possible value finds them all.
  unsigned probed = 0;
  for (ULONG_PTR value = 4; value < 0x1000; value += 4) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++probed;
  }
  return probed;
}

}  // namespace ombrix::test
