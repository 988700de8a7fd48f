#pragma once
// The worker thread's entry.
#include <windows.h>

// `parameter` is the UpdateJob the dialog handed over (StartWorker), which the thread owns from
// its first instruction on. Takes the dialog from g_updateDlg, runs UpdateWorker on the job
// (moved: the job closes its controller's device when the update is done with it), and then
// tells the dialog that the worker has ended.
DWORD WINAPI UpdateThreadProc(LPVOID parameter);
