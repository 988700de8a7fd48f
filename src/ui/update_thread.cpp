// The worker thread's entry: the job handed over, run, and the dialog told.
#include "ui/update_thread.h"

#include <memory>
#include <utility>

#include "ui/globals.h"
#include "ui/update_dlg.h"

DWORD WINAPI UpdateThreadProc(LPVOID /*parameter*/) {
  CUpdateDlg* dialog = g_updateDlg;
  // Ours from here on, whatever happens: the controller, the image as the check read it (its
  // header with it), the version and the location, so nothing the interface thread keeps is
  // read while the update runs, and no file either.
  ombrix::HidDevice device = std::move(g_workerDevice);
  std::unique_ptr<ombrix::UpdateJob> job = dialog->TakeHandedJob();
  if (job) {
    job->device = std::move(device);
    dialog->UpdateWorker(std::move(*job));
    job.reset();
  }
  // The dialog refuses to close until it has this message, so it is still there.
  dialog->NotifyWorkerEnded();
  return 0;
}
