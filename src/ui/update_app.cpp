// The application object's start: the update dialog shown modally, then the process ends.
#include "ui/update_app.h"

#include <iterator>

#include "ui/update_dlg.h"

const MessageMap* CUpdateApp::GetThisMessageMap() {
  static const MessageMapEntry entries[] = {
      OnCommand<CWinApp, &CWinApp::OnHelp>(ID_HELP),
  };
  static const MessageMap map{&CWinApp::GetThisMessageMap, entries, std::size(entries)};
  return &map;
}

BOOL CUpdateApp::InitInstance() {
  AfxEnableControlContainer();
  CUpdateDlg dlg;
  m_pMainWnd = &dlg;
  // What ended the dialog does not matter: the process ends with it either way.
  dlg.DoModal();
  return FALSE;
}
