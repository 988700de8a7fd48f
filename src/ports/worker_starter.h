#pragma once
// Handing a confirmed update over to a worker thread.
#include "ports/device_handle.h"

namespace ombrix {

class WorkerStarter {
 public:
  virtual ~WorkerStarter() = default;
  // Stores the handle where the worker will take it from (g_workerDevice on Windows).
  virtual void HandOverDevice(DeviceHandle device) = 0;
  // Starts the worker thread, which builds its UpdateJob and runs UpdateWorker, and when that
  // returns tells the interface thread, which then calls OnUpdateEnded. False when no thread
  // could be started (the handle is then still the caller's to close).
  virtual bool StartWorker() = 0;
};

}  // namespace ombrix
