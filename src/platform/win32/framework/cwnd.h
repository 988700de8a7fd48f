#pragma once
// CWnd: a window object around a window handle (m_hWnd), with the operations the dialog uses.
// A CWnd does not own its window: destroying the object leaves the window alone.
//
// Child window objects: GetDlgItem gives out objects that this object owns and keeps, one per
// child handle, until this object's window is destroyed; the pointers stay valid until then.
// Another thread may read such an object's m_hWnd, but only the window's own thread may ask for
// new ones.
#include <windows.h>

#include <map>
#include <memory>

#include "platform/win32/framework/message_map.h"

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  explicit CWnd(HWND hwnd) : m_hWnd(hwnd) {}
  ~CWnd() override;

  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object of control `id` (-1 included), or nullptr when the window has no such child.
  CWnd* GetDlgItem(int id);
  // The object of `child` (the window itself for its own handle); nullptr for a null handle.
  CWnd* FromChildHandle(HWND child);

  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  BOOL EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text); }
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
  }

  // A message box owned by this window; holds the calling thread until it is closed. A null
  // caption gives the application's name (AfxGetAppName). Returns the button pressed (IDOK,
  // IDCANCEL...), 0 when the box could not be shown.
  int MessageBox(const wchar_t* text, const wchar_t* caption = nullptr, UINT type = MB_OK);

  // The message being handled on this thread, as the window received it; nullptr outside a
  // handler.
  static const MSG* GetCurrentMessage();

  HWND m_hWnd = nullptr;

 protected:
  // The default processing of the message being handled. Unlike the platform's, it does not run
  // inside this call: it marks the message so that, once the handler has returned, the dialog
  // manager processes it as if no handler existed. Returns 0.
  LRESULT Default();

  // Default handlers, for derived handlers to call.
  void OnPaint() { Default(); }
  void OnTimer(UINT_PTR) { Default(); }
  // The brush and colours the system gives this kind of control (the window procedure's own
  // answer to the WM_CTLCOLORxxx being handled).
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctlColor);

  // Forgets the window and the child objects; called once the window is destroyed.
  void Detach();

 private:
  std::map<HWND, std::unique_ptr<CWnd>> m_children;
};

// Keeps the message being dispatched for GetCurrentMessage and Default, one per handler call;
// nested dispatches (a message box inside a handler) stack.
class CurrentMessageScope {
 public:
  CurrentMessageScope(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  ~CurrentMessageScope();
  CurrentMessageScope(const CurrentMessageScope&) = delete;
  CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;
  // True when the handler called Default().
  bool DefaultRequested() const { return m_defaultRequested; }

 private:
  friend class CWnd;
  MSG m_message;
  bool m_defaultRequested = false;
  CurrentMessageScope* m_outer;
};

template <class T, auto Handler>
LRESULT message_map_detail::CtlColorThunk(CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
  T& self = static_cast<T&>(target);
  const MSG* current = CWnd::GetCurrentMessage();
  const UINT kind = current ? current->message - WM_CTLCOLORMSGBOX : 0;
  CWnd* control = self.FromChildHandle(reinterpret_cast<HWND>(lParam));
  return ConvertResult((self.*Handler)(reinterpret_cast<HDC>(wParam), control, kind));
}
