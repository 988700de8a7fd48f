#pragma once
// Progress of an update, sent on the worker thread. Two forms: the bar's position after each
// attempt of a block in the programming pass (on Windows: PBM_SETPOS sent to the progress bar),
// and a value for every step, for front ends that show more than a bar. Neither carries a time:
// a front end that shows speeds or timestamps reads its own clock.
#include <cstdint>

#include "ports/update_phase.h"

namespace ombrix {

struct ProgressDetail {
  std::uint32_t bytesDone;     // block address reached in the programming pass
  std::uint32_t imageSize;     // bytes to program in all
  bool blockRewritten;         // the attempt just ended erased and wrote its block
  std::uint32_t bytesWritten;  // bytes written to flash so far in this update
};

// One step of the update, as it begins.
struct ProgressEvent {
  UpdatePhase phase = UpdatePhase::Beginning;
  // Comparing, Erasing, Writing, Verifying: the block (index from 0, flash address, length).
  std::uint32_t block = 0;
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  int attempt = 0;             // Comparing, Erasing, Writing: attempt of the block, 1..3
  std::uint32_t bytesWritten = 0;  // bytes written to flash so far in this update
  std::uint32_t imageSize = 0;
  int probe = 0;               // WaitingForController: probe n of `probes`, from 1
  int probes = 0;
};

// An exchange with the boot loader whose read waited its whole time and brought no answer:
// "not answering, attempt n of tries". A device that is gone fails its reads at once and is
// not told of. The exchange goes on (or gives up after its last try) whatever the front end does.
struct ExchangeNotice {
  std::uint32_t command = 0;
  int attempt = 0;  // the try that brought nothing, from 1
  int tries = 0;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // position: 0..100. Returns once the position is shown.
  virtual void SetProgress(int position, const ProgressDetail& detail) = 0;
  // Each step as it begins; ignored unless a front end wants it. Returns at once.
  virtual void OnProgress(const ProgressEvent& /*event*/) {}
};

// Where an exchange reports a try that brought no answer, and the answer that came after such
// a try (the request was sent again and answered: the exchange is no longer waiting). Called
// on the thread of the exchange. Whoever passes notices on passes on both.
class ExchangeNotices {
 public:
  virtual ~ExchangeNotices() = default;
  virtual void OnNoAnswer(const ExchangeNotice& notice) = 0;
  // `notice.attempt`: the try that brought the answer, after at least one OnNoAnswer.
  virtual void OnAnswered(const ExchangeNotice& /*notice*/) {}
};

}  // namespace ombrix
