// CDialog: a modal dialog run from its template, its messages dispatched through the message maps.
#include "platform/win32/framework/cdialog.h"

#include <commctrl.h>

#include <iterator>

#include "platform/win32/framework/cwinapp.h"

namespace {

// Messages whose result a dialog procedure returns itself instead of through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
  // The system takes the return value of these messages as the answer, for example the brush for a
  // WM_CTLCOLOR message, and does not look in DWLP_MSGRESULT.
  return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_COMPAREITEM ||
         message == WM_VKEYTOITEM || message == WM_CHARTOITEM || message == WM_QUERYDRAGICON ||
         message == WM_INITDIALOG;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

const MessageMap* CDialog::GetThisMessageMap() {
  static const MessageMapEntry entries[] = {
      OnCommand<CDialog, &CDialog::OnOK>(IDOK),
      OnCommand<CDialog, &CDialog::OnCancel>(IDCANCEL),
  };
  static const MessageMap map{&CCmdTarget::GetThisMessageMap, entries, std::size(entries)};
  return &map;
}

INT_PTR CDialog::DoModal() {
  // The template may hold common controls (the progress bar): their classes must exist first.
  INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&classes);
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  return ::DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), owner, &CDialog::DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange{saveAndValidate, this};
  DoDataExchange(&exchange);
  return TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CDialog*>(lParam);
    ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    // The handle must be set before the handler runs, since OnInitDialog overrides reach their
    // controls through it. This path bypasses Dispatch, so a map entry for WM_INITDIALOG is not
    // consulted.
    self->m_hWnd = hwnd;
    return self->HandleInitDialog(wParam, lParam);
  }
  // Messages before WM_INITDIALOG (WM_SETFONT, creation) find no object yet.
  auto* self = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  LRESULT result = 0;
  const bool handled = self->Dispatch(message, wParam, lParam, result);
  // The last message a window receives: its handler runs first, and only then is the link between
  // window and object cut.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->Detach();
  }
  if (!handled) return FALSE;
  if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
  ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}

INT_PTR CDialog::HandleInitDialog(WPARAM wParam, LPARAM lParam) {
  CurrentMessageScope scope(m_hWnd, WM_INITDIALOG, wParam, lParam);
  const BOOL result = OnInitDialog();
  // A template that does not place the window itself gets it centred before it first shows.
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
  if (m_hWnd && !(style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN))) CenterDialog(m_hWnd);
  return result;
}

bool CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  UINT lookup = message;
  UINT code = 0;
  UINT id = 0;
  // The seven control-colour messages share one map entry; the handler still receives the original
  // wParam and lParam.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) lookup = WM_CTLCOLOR;
  if (message == WM_COMMAND) {
    // A click on the OK button arrives as code 0 (BN_CLICKED) and id 1 (IDOK).
    code = HIWORD(wParam);
    id = LOWORD(wParam);
  }
  CurrentMessageScope scope(m_hWnd, message, wParam, lParam);
  if (const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), lookup, code, id)) {
    result = entry->thunk(*this, wParam, lParam);
    // A handler that asked for Default() counts as not handling the message, so DialogProc drops
    // `result` and returns FALSE.
    return !scope.DefaultRequested();
  }
  if (message == WM_COMMAND) {
    if (CWinApp* app = AfxGetApp()) return app->OnCmdMsg(id, code, wParam, lParam);
  }
  return false;
}

void CenterDialog(HWND window) {
  RECT rect{};
  if (!::GetWindowRect(window, &rect)) return;
  RECT area{};
  HWND owner = ::GetWindow(window, GW_OWNER);
  // A hidden owner is no useful reference, so it is treated like a missing one.
  if (!owner || !::IsWindowVisible(owner) || !::GetWindowRect(owner, &area)) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    area = monitor.rcWork;
  }
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  // With an area from 100 to 900 and a width of 300, x is 100 + (800 - 300) / 2 = 350. A window
  // wider than the area gets a negative offset and overhangs both sides equally.
  const int x = static_cast<int>(area.left + (area.right - area.left - width) / 2);
  const int y = static_cast<int>(area.top + (area.bottom - area.top - height) / 2);
  ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
