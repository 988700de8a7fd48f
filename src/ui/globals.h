#pragma once
// The dialog's globals. All are null (0) when the process starts and are written on the
// interface thread only: the control objects and g_updateDlg once by OnInitDialog,
// g_workerDevice by the button's handler just before the worker starts.
#include "ports/device_handle.h"

class CWnd;
class CUpdateDlg;

extern CWnd* g_updateButton;  // control 1007
extern CWnd* g_progressBar;   // control 1003; the worker sends PBM_SETPOS to its window
extern CWnd* g_doneLabel;     // control -1
extern CWnd* g_hintLabel;     // control 1008
extern CUpdateDlg* g_updateDlg;              // the running dialog; never cleared
extern ombrix::DeviceHandle g_workerDevice;  // the handle handed to the worker
