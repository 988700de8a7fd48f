#pragma once
// The dialog's globals. The windows and the dialog are null when the process starts and are
// written on the interface thread only, once, by OnInitDialog.
#include "ports/hid_backend.h"

class CWnd;
class CUpdateDlg;

extern CWnd* g_updateButton;  // control 1007
extern CWnd* g_progressBar;   // control 1003; the worker sends PBM_SETPOS to its window
extern CWnd* g_doneLabel;     // control -1
extern CWnd* g_hintLabel;     // control 1008
extern CUpdateDlg* g_updateDlg;  // the running dialog; never cleared
// The controller handed over to the worker: written on the interface thread just before the
// worker starts (StartWorker, on OnUsbUpdate's confirmation), moved out once by
// UpdateThreadProc as its first action, so it is empty while no hand-over is under way. It
// owns the device it holds.
extern ombrix::HidDevice g_workerDevice;
