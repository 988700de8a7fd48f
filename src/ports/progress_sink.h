#pragma once
// Progress of the programming pass. On Windows: PBM_SETPOS sent to the progress bar.
#include <cstdint>

namespace ombrix {

struct ProgressDetail {
  std::uint32_t bytesDone;   // block address reached in the programming pass
  std::uint32_t imageSize;   // bytes to program in all
  bool blockRewritten;       // the attempt just ended erased and wrote its block
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // position: 0..100. Returns once the position is shown.
  virtual void SetProgress(int position, const ProgressDetail& detail) = 0;
};

}  // namespace ombrix
