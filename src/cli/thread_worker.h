#pragma once
// The worker on a std::thread of its own, which the command joins: a terminal program has
// nothing else to do meanwhile, and the process must not end under a running update.
#include <functional>
#include <thread>

#include "ports/worker_starter.h"

namespace ombrix::cli {

class ThreadWorkerStarter final : public WorkerStarter {
 public:
  // `work` runs on the worker thread with the handle handed over; it owns that handle.
  explicit ThreadWorkerStarter(std::function<void(DeviceHandle)> work) : m_work(std::move(work)) {}
  ThreadWorkerStarter(const ThreadWorkerStarter&) = delete;
  ThreadWorkerStarter& operator=(const ThreadWorkerStarter&) = delete;
  // Joins a worker still running.
  ~ThreadWorkerStarter();

  void HandOverDevice(DeviceHandle device) override { m_device = device; }
  // Runs `onStart` (if set), then starts the thread. False when the system gives no thread.
  bool StartWorker() override;

  // Waits for the worker to end. True when one had been started.
  bool Join();
  bool StartAttempted() const { return m_startAttempted; }

  std::function<void()> onStart;

 private:
  std::function<void(DeviceHandle)> m_work;
  DeviceHandle m_device = kNoDevice;
  bool m_startAttempted = false;
  std::thread m_thread;
};

}  // namespace ombrix::cli
