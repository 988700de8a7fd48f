#pragma once
// CDialog: a modal dialog built from a dialog template of the executable, whose messages go
// through the message maps of the class and its bases.
//
// The window is the system's dialog class (#32770) run by the dialog manager; our dialog
// procedure looks each message up in the maps. A message with no entry, or whose handler asks
// for Default(), gets the dialog manager's default processing. WM_COMMAND that no entry of the
// dialog handles goes to the application object's map.
#include <windows.h>

#include "platform/win32/framework/cwnd.h"

class CDataExchange {
 public:
  BOOL m_bSaveAndValidate;  // TRUE: controls to members (on OK); FALSE: members to controls
  CWnd* m_pDlgWnd;
};

class CDialog : public CWnd {
 public:
  // `templateId`: the dialog resource; `parent`: the owner, or nullptr for none.
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);

  // Registers the common control classes, creates the dialog from its template and runs it
  // until EndDialog. Returns the value given to EndDialog, or -1 when the dialog could not be
  // created. Holds the calling thread (which runs the dialog's messages) until then.
  virtual INT_PTR DoModal();

  // Ends the modal dialog with `result` once the current message has been handled.
  void EndDialog(int result);

  // Runs DoDataExchange in the given direction. Always TRUE: nothing here validates.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // WM_INITDIALOG: moves members to controls (UpdateData(FALSE)). TRUE lets the dialog manager
  // put the focus on the first control that takes it.
  virtual BOOL OnInitDialog();

  static const MessageMap* GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

 protected:
  virtual void DoDataExchange(CDataExchange*) {}
  // IDOK (Enter when no push button has the focus): UpdateData(TRUE), then EndDialog(IDOK).
  virtual void OnOK();
  // IDCANCEL (Escape, the close box, Alt+F4): EndDialog(IDCANCEL).
  virtual void OnCancel();

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleInitDialog(WPARAM wParam, LPARAM lParam);
  // True when a handler handled the message (its result in `result`).
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

// Centres `window` over its owner, or on the work area of its monitor when it has none.
void CenterDialog(HWND window);
