// The page's clock: the time from the browser, and a sleep that yields to it meanwhile.
#include "platform/web/browser_clock.h"

#include <emscripten.h>

namespace ombrix::web {
namespace {

EM_ASYNC_JS(void, ombrix_sleep_ms, (double duration), {
  await new Promise((resolve) => setTimeout(resolve, duration));
});

}  // namespace

std::chrono::milliseconds BrowserClock::Now() {
  // The cast cuts the fraction: 12.9 reads as 12.
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(emscripten_get_now()));
}

void BrowserClock::Sleep(std::chrono::milliseconds duration) {
  if (duration.count() > 0) ombrix_sleep_ms(static_cast<double>(duration.count()));
}

}  // namespace ombrix::web
