// The progress bar's position after a block, computed in single precision as it always was.
#include "update/update_worker.h"

namespace ombrix {

int ProgressPosition(std::uint32_t blockAddress, float scale) {
  // An empty image is complete at once; this also keeps a division by zero out.
  if (!(scale > 0.0f)) return 100;
  // Each step is stored in single precision before the next one, as the bar has always been
  // computed. The volatile stores make an x87 build (the 32-bit release) round here too instead
  // of carrying extended precision into the next operation.
  volatile float address = static_cast<float>(blockAddress);
  volatile float fraction = address / scale;
  volatile float percent = fraction * 100.0f;
  const float shown = percent;
  if (shown >= 100.0f) return 100;
  return static_cast<int>(shown);  // truncation toward zero
}

}  // namespace ombrix
