// CWinApp: the one application object registered, its instance started and its message loop run.
#include "platform/win32/framework/cwinapp.h"

namespace {
// Set at compile time, so no later initialiser can wipe out a registration made by a static object
// elsewhere.
CWinApp* g_application = nullptr;
}  // namespace

CWinApp::CWinApp(const wchar_t* appName) {
  if (appName) {
    m_appName = appName;
    // Points into m_appName, so changing that string means setting this pointer again.
    m_pszAppName = m_appName.c_str();
  }
  g_application = this;
}

CWinApp::~CWinApp() {
  if (g_application == this) g_application = nullptr;
}

const MessageMap* CWinApp::GetThisMessageMap() {
  // Nothing of its own: an application binds the commands it wants (ID_HELP to OnHelp...).
  static const MessageMap map{&CCmdTarget::GetThisMessageMap, nullptr, 0};
  return &map;
}

int CWinApp::Run() {
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return ExitInstance();
}

int CWinApp::RunApplication(HINSTANCE instance) {
  m_hInstance = instance;
  if (!m_pszAppName) {
    m_appName = AppNameFromModulePath(ModuleFilePath());
    m_pszAppName = m_appName.c_str();
  }
  if (!InitInstance()) return ExitInstance();
  return Run();
}

CWinApp* AfxGetApp() { return g_application; }

const wchar_t* AfxGetAppName() {
  if (g_application && g_application->m_pszAppName) return g_application->m_pszAppName;
  static const std::wstring name = AppNameFromModulePath(ModuleFilePath());
  return name.c_str();
}

HINSTANCE AfxGetInstanceHandle() { return ::GetModuleHandleW(nullptr); }

HINSTANCE AfxGetResourceHandle() { return ::GetModuleHandleW(nullptr); }

std::wstring AppNameFromModulePath(std::wstring_view path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of(L'.');
  // "a.b.exe" gives "a.b", while ".exe" has its dot at 0 and stays whole.
  if (dot != std::wstring_view::npos && dot != 0) name = name.substr(0, dot);
  return std::wstring(name);
}

std::wstring ModuleFilePath() {
  // The longest path Windows gives out is 32767 characters; grow the buffer up to that.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::wstring path(size, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return {};
    if (length < size) {
      path.resize(length);
      return path;
    }
  }
  return {};
}
