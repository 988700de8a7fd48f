// wine-keepalive.exe: one hidden window that keeps Wine's virtual desktop up between the GUI
// test programs (without a window on it the desktop closes, and every test program would wait
// for a new one). Runs until the Wine server ends it; the test harness starts it once.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HWND window = ::CreateWindowExW(0, L"STATIC", L"keepalive", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (!window) return 1;
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  return 0;
}
