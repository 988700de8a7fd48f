#pragma once
// The worker thread's entry.
#include <windows.h>

// Takes the dialog from g_updateDlg and the device handle from g_workerDevice (read once,
// first of all), builds the UpdateJob (owning that handle) with the image the pre-flight check
// read (m_workerImage, taken), m_deviceVersion and m_workerLocation, runs UpdateWorker, and then tells the dialog
// that the worker has ended. Ignores its parameter.
DWORD WINAPI UpdateThreadProc(LPVOID parameter);
