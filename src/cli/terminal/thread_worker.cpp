// The update worker started on a thread of its own, and joined by the command.
#include "cli/terminal/thread_worker.h"

#include <system_error>
#include <utility>

namespace ombrix::cli {

ThreadWorkerStarter::~ThreadWorkerStarter() {
  if (m_thread.joinable()) m_thread.join();
}

bool ThreadWorkerStarter::StartWorker() {
  m_startAttempted = true;
  if (onStart) onStart();
  // Taken out first: whether or not a thread comes, the job is no longer kept here.
  std::optional<UpdateJob> job = std::exchange(m_job, std::nullopt);
  if (!job) return false;
  try {
    m_thread = std::thread(
        [this](UpdateJob handed) {
          try {
            m_work(std::move(handed));
          } catch (...) {
            m_escaped = std::current_exception();
          }
        },
        std::move(*job));
  } catch (const std::system_error&) {
    return false;  // the job's copy for the thread is gone, and its device closed with it
  }
  return true;
}

bool ThreadWorkerStarter::Join() {
  if (!m_thread.joinable()) return false;
  m_thread.join();
  if (m_escaped) std::rethrow_exception(std::exchange(m_escaped, nullptr));
  return true;
}

}  // namespace ombrix::cli
