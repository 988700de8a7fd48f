// A write on a thread of its own, waited for within the caller's bound (see write_thread.h).
#include "platform/linux/write_thread.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace ombrix::linux_platform {
namespace {

// Shared by the caller and the write's thread: whichever is last frees it.
struct WriteEnd {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  IoStatus status = IoStatus::Gone;

  bool WaitFor(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex);
    return ended.wait_for(lock, bound, [this] { return done; });
  }
};

class HeldWrite final : public PendingWrite {
 public:
  HeldWrite(std::thread thread, std::shared_ptr<WriteEnd> end) : m_thread(std::move(thread)), m_end(std::move(end)) {}
  ~HeldWrite() override {
    // No call takes a report back from the kernel: the end is awaited, within the bound.
    if (m_end->WaitFor(kHeldWriteEndBound)) {
      m_thread.join();
    } else {
      m_thread.detach();
    }
  }

 private:
  std::thread m_thread;
  std::shared_ptr<WriteEnd> m_end;
};

}  // namespace

IoStatus WriteOnOwnThread(std::function<IoStatus()> write, std::chrono::milliseconds timeout,
                          std::unique_ptr<PendingWrite>& pending) {
  pending.reset();
  auto end = std::make_shared<WriteEnd>();
  std::thread thread;
  try {
    thread = std::thread([end, write] {
      const IoStatus status = write();
      {
        std::lock_guard lock(end->mutex);
        end->status = status;
        end->done = true;
      }
      end->ended.notify_all();
    });
  } catch (const std::system_error&) {
    // No thread to be had: the write is done here, held as long as the kernel holds it.
    return write();
  }
  if (end->WaitFor(timeout)) {
    thread.join();
    return end->status;
  }
  pending = std::make_unique<HeldWrite>(std::move(thread), std::move(end));
  return IoStatus::TimedOut;
}

}  // namespace ombrix::linux_platform
