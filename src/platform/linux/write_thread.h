#pragma once
// A write the kernel may hold inside write(): on USB, hidraw performs the transfer in the call
// and waits for the device to take the report up to its own timeout (5 s), whatever the
// descriptor's mode. The write runs on a thread of its own, so the caller's wait ends at its
// bound and a write still held is handed over as a PendingWrite, as the port asks.
#include <chrono>
#include <functional>
#include <memory>

#include "ports/hid_backend.h"

namespace ombrix::linux_platform {

// How long destroying a held write waits for its end: past the kernel's USB timeout. A write
// that has not ended by then is left to end on its own thread (which owns what it uses).
inline constexpr std::chrono::milliseconds kHeldWriteEndBound{7000};

// Runs `write` on a new thread and waits at most `timeout` for it. Its status when it ended
// within the wait (the thread joined, `pending` left empty); otherwise TimedOut with the
// write in `pending`, whose destruction awaits its end within kHeldWriteEndBound. `write` must
// own everything it uses (a duplicate of the descriptor, a copy of the report).
IoStatus WriteOnOwnThread(std::function<IoStatus()> write, std::chrono::milliseconds timeout,
                          std::unique_ptr<PendingWrite>& pending);

}  // namespace ombrix::linux_platform
