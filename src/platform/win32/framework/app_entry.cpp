// The program's entry point: runs the one static application object (see cwinapp.h). Kept in
// a file of its own so that only programs built with -municode and an application object pull
// it in; test programs with their own main() never do.
#include <windows.h>

#include "platform/win32/framework/cwinapp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  return app->RunApplication(instance);
}
