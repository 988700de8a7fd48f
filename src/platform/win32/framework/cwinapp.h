#pragma once
// CWinApp: the application object. The program defines exactly one, as a static object; its
// constructor registers it, and the entry point (app_entry.cpp, wWinMain) runs it:
//   1. fixes the instance handle and the application name (the one given to the constructor,
//      else the executable's file name without path and extension);
//   2. calls InitInstance;
//   3. FALSE: calls ExitInstance and ends the process with its result;
//      TRUE: runs the message loop (Run) until WM_QUIT, then ExitInstance.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/win32/framework/message_map.h"

class CWnd;

class CWinApp : public CCmdTarget {
 public:
  // `appName`: the name message boxes without a caption show; nullptr to take the executable's.
  explicit CWinApp(const wchar_t* appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  // The process's exit code.
  virtual int ExitInstance() { return 0; }
  // The application's message loop; returns ExitInstance's result after WM_QUIT.
  virtual int Run();

  // The standard help command (ID_HELP). This program ships no help, so it does nothing.
  void OnHelp() {}

  static const MessageMap* GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  // Steps 1-3 above; called by wWinMain.
  int RunApplication(HINSTANCE instance);

  CWnd* m_pMainWnd = nullptr;    // cleared when that window object is destroyed
  HINSTANCE m_hInstance = nullptr;
  const wchar_t* m_pszAppName = nullptr;

 private:
  std::wstring m_appName;
};

// The standard help command id.
inline constexpr UINT ID_HELP = 0xE146;

// The one application object, or nullptr when the program defines none (a test program).
CWinApp* AfxGetApp();

// The application's name: the application object's, or, without one, the executable's file
// name without path and extension. Valid for the life of the process.
const wchar_t* AfxGetAppName();

// The module that holds the dialog templates, strings and icons: the executable.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// Hosting of ActiveX controls in dialogs. This program's dialog holds none and our layer
// offers no control container: the call is kept so start-up reads as designed, and does nothing.
inline void AfxEnableControlContainer() {}

// "C:\\dir\\update.EXE" -> "update": the part after the last '\\' or '/', without the text
// from its last '.' on (a name that only starts with '.' keeps it).
std::wstring AppNameFromModulePath(std::wstring_view path);

// The full path of this process's executable; empty when it cannot be had.
std::wstring ModuleFilePath();
