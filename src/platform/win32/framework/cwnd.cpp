// CWnd: window operations, child window objects, and the message map lookup of CCmdTarget.
#include "platform/win32/framework/cwnd.h"

#include "platform/win32/framework/cwinapp.h"

namespace {
thread_local CurrentMessageScope* t_currentMessage = nullptr;
}  // namespace

// The time and cursor position in the recorded MSG are zeros, not real values.
CurrentMessageScope::CurrentMessageScope(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    : m_message{hwnd, message, wParam, lParam, 0, {0, 0}}, m_outer(t_currentMessage) {
  t_currentMessage = this;
}

// Restoring the outer scope is right only if scopes end in reverse order of creation, on the
// thread that made them.
CurrentMessageScope::~CurrentMessageScope() { t_currentMessage = m_outer; }

CWnd::~CWnd() {
  // The application's main window pointer must not outlive the object it names.
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

CWnd* CWnd::FromChildHandle(HWND child) {
  if (!child) return nullptr;
  if (child == m_hWnd) return this;
  // operator[] adds an empty slot for a new handle, which the next line fills; later calls return
  // the same object.
  std::unique_ptr<CWnd>& object = m_children[child];
  if (!object) object = std::make_unique<CWnd>(child);
  return object.get();
}

CWnd* CWnd::GetDlgItem(int id) { return FromChildHandle(::GetDlgItem(m_hWnd, id)); }

int CWnd::MessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
  return ::MessageBoxW(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

const MSG* CWnd::GetCurrentMessage() { return t_currentMessage ? &t_currentMessage->m_message : nullptr; }

LRESULT CWnd::Default() {
  if (t_currentMessage) t_currentMessage->m_defaultRequested = true;
  return 0;
}

HBRUSH CWnd::OnCtlColor(HDC, CWnd*, UINT) {
  const MSG* current = GetCurrentMessage();
  // Without a recorded message there are no parameters to forward, since the handler's own
  // arguments are ignored.
  if (!current) return nullptr;
  // What the dialog manager would do with the notification: hand it to the default window
  // procedure, which answers with the system's brush for that kind of control.
  return reinterpret_cast<HBRUSH>(::DefWindowProcW(m_hWnd, current->message, current->wParam, current->lParam));
}

void CWnd::Detach() {
  // Destroys the child objects, so pointers from GetDlgItem or FromChildHandle dangle afterwards.
  m_children.clear();
  m_hWnd = nullptr;
}

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id) {
  for (; map; map = map->base ? map->base() : nullptr) {
    for (std::size_t i = 0; i < map->count; ++i) {
      const MessageMapEntry& entry = map->entries[i];
      if (entry.message != message) continue;
      // Code and id count only for WM_COMMAND: an entry with code 0 and id 5 is passed over for
      // code 1 from control 5.
      if (message == WM_COMMAND && (entry.code != code || entry.id != id)) continue;
      return &entry;
    }
  }
  return nullptr;
}

const MessageMap* CCmdTarget::GetThisMessageMap() {
  // The null base ends the lookup's walk.
  static const MessageMap map{nullptr, nullptr, 0};
  return &map;
}

bool CCmdTarget::OnCmdMsg(UINT id, UINT code, WPARAM wParam, LPARAM lParam) {
  const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), WM_COMMAND, code, id);
  if (!entry) return false;
  // The handler's LRESULT is dropped; callers learn only that one ran.
  entry->thunk(*this, wParam, lParam);
  return true;
}
