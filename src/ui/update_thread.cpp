#include "ui/update_thread.h"

#include <utility>

#include "ui/globals.h"
#include "ui/update_dlg.h"

DWORD WINAPI UpdateThreadProc(LPVOID /*parameter*/) {
  CUpdateDlg* dialog = g_updateDlg;
  // The job owns the handle from here on; the image as the check read it (its header with it),
  // the version and the location are taken now, so nothing the interface thread keeps is read
  // again while the update runs, and no file either.
  ombrix::UpdateJob job{.device = ombrix::UniqueDevice(dialog->m_hid, g_workerDevice),
                        .image = std::move(dialog->m_workerImage),
                        .deviceVersion = dialog->m_deviceVersion,
                        .location = dialog->m_workerLocation};
  dialog->UpdateWorker(std::move(job));
  // The dialog refuses to close until it has this message, so it is still there.
  dialog->NotifyWorkerEnded();
  return 0;
}
