// The dialog's globals: its controls and the dialog itself, null until OnInitDialog sets them.
#include "ui/globals.h"

CWnd* g_updateButton = nullptr;
CWnd* g_progressBar = nullptr;
CWnd* g_doneLabel = nullptr;
CWnd* g_hintLabel = nullptr;
CUpdateDlg* g_updateDlg = nullptr;
ombrix::HidDevice g_workerDevice;
