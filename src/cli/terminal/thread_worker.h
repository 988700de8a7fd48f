#pragma once
// The worker on a std::thread of its own, which the command joins: a terminal program has
// nothing else to do meanwhile, and the process must not end under a running update.
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "ports/worker_starter.h"
#include "update/update_job.h"

namespace ombrix::cli {

class ThreadWorkerStarter final : public WorkerStarter {
 public:
  // `work` runs on the worker thread with the job handed over, which it then owns.
  explicit ThreadWorkerStarter(std::function<void(UpdateJob)> work) : m_work(std::move(work)) {}
  ThreadWorkerStarter(const ThreadWorkerStarter&) = delete;
  ThreadWorkerStarter& operator=(const ThreadWorkerStarter&) = delete;
  // Joins a worker still running (and drops what escaped it).
  ~ThreadWorkerStarter();

  void HandOver(UpdateJob job) override { m_job = std::move(job); }
  // Runs `onStart` (if set), then starts the thread with the job. False when the system gives
  // no thread: the job is dropped then, its device closed.
  bool StartWorker() override;

  // Waits for the worker to end. True when one had been started. What escaped the work on its
  // thread is thrown again here, on the command's thread, which ends the command with it
  // (main's catch) instead of aborting the program.
  bool Join();
  bool StartAttempted() const { return m_startAttempted; }

  std::function<void()> onStart;

 private:
  std::function<void(UpdateJob)> m_work;
  std::optional<UpdateJob> m_job;
  bool m_startAttempted = false;
  std::thread m_thread;
  std::exception_ptr m_escaped;  // written by the thread, read after it is joined
};

}  // namespace ombrix::cli
