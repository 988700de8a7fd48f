#pragma once
// The worker thread's entry.
#include <windows.h>

// Ignores its start parameter. Reads g_updateDlg and g_workerDevice once: the dialog, and the
// controller it handed over, which the thread owns from then on; the rest of the job (the image
// as the check read it, the version, the location) it takes from the dialog (TakeHandedJob).
// Runs UpdateWorker on that job (its controller's device closed when the update is done with
// it), then tells the dialog that the worker has ended.
DWORD WINAPI UpdateThreadProc(LPVOID parameter);
