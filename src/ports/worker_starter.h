#pragma once
// Handing a confirmed update over to a worker thread.
namespace ombrix {

struct UpdateJob;  // the worker's input (update/update_job.h)

class WorkerStarter {
 public:
  virtual ~WorkerStarter() = default;
  // Takes the job the worker will run, the controller's device in it.
  virtual void HandOver(UpdateJob job) = 0;
  // Starts the worker thread, which runs UpdateWorker on the job handed over, and when that
  // returns tells the interface thread, which then calls OnUpdateEnded. False when no thread
  // could be started: the job handed over has then been dropped, its device closed.
  virtual bool StartWorker() = 0;
};

}  // namespace ombrix
