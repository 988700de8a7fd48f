#include "ui/update_thread.h"

#include "ui/globals.h"
#include "ui/update_dlg.h"

DWORD WINAPI UpdateThreadProc(LPVOID /*parameter*/) {
  CUpdateDlg* dialog = g_updateDlg;
  ombrix::UpdateJob job;
  job.device = g_workerDevice;
  job.header = dialog->m_header;
  job.deviceVersion = dialog->m_deviceVersion;
  dialog->UpdateWorker(job);
  // The dialog refuses to close until it has this message, so it is still there.
  dialog->NotifyWorkerEnded();
  return 0;
}
