#include "cli/thread_worker.h"

#include <system_error>

namespace ombrix::cli {

ThreadWorkerStarter::~ThreadWorkerStarter() { Join(); }

bool ThreadWorkerStarter::StartWorker() {
  m_startAttempted = true;
  if (onStart) onStart();
  try {
    m_thread = std::thread(m_work, m_device);
  } catch (const std::system_error&) {
    return false;  // the core keeps the handle and reports the update as failed
  }
  return true;
}

bool ThreadWorkerStarter::Join() {
  if (!m_thread.joinable()) return false;
  m_thread.join();
  return true;
}

}  // namespace ombrix::cli
