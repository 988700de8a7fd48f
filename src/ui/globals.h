#pragma once
// The dialog's globals. All are null when the process starts and are written on the interface
// thread only, once, by OnInitDialog.
class CWnd;
class CUpdateDlg;

extern CWnd* g_updateButton;  // control 1007
extern CWnd* g_progressBar;   // control 1003; the worker sends PBM_SETPOS to its window
extern CWnd* g_doneLabel;     // control -1
extern CWnd* g_hintLabel;     // control 1008
extern CUpdateDlg* g_updateDlg;  // the running dialog; never cleared
