// The words of the progress line: the bar, the plain line of fields and the final line.
#include "cli/progress/line_text.h"

#include <cstdio>

#include "cli/translation/translate.h"
#include "update/progress_meter.h"
#include "update/update_outcome.h"

namespace ombrix::cli {
namespace {

constexpr std::size_t kBarWidth = 30;

// The core's word for the step a line shows; only a try without answer is the line's own.
const char* PhaseWord(const ProgressView& view) {
  return view.notAnswering ? "not-answering" : ombrix::PhaseWord(view.phase);
  return "";
}

std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string Kibs(double bytesPerSecond) { return Format("%.1f", KibPerSecond(bytesPerSecond)); }

std::string MinutesSeconds(std::chrono::milliseconds time) {
  // Rounded up: "0:01 left" until the very end, never "0:00" while something is left.
  const long long seconds = WholeSecondsUp(time);
  return Format("%lld:%02lld", seconds / 60, seconds % 60);
}

}  // namespace

std::string PhaseText(const ProgressView& view) {
  const unsigned block = view.block.value_or(0);
  if (view.notAnswering)
    return view.attempt < view.tries
               ? FormatText(_("controller not answering, attempt %d of %d"), view.attempt + 1, view.tries)
               : FormatText(_("controller not answering after %d attempts"), view.tries);
  switch (view.phase) {
    case UpdatePhase::Comparing:
      return view.block ? FormatText(_("comparing block %u/%u"), block, view.blocks) : _("comparing");
    case UpdatePhase::Writing:
      return view.block ? FormatText(_("writing block %u/%u"), block, view.blocks) : _("writing");
    case UpdatePhase::Verifying:
      return view.block ? FormatText(_("verifying block %u/%u"), block, view.blocks) : _("verifying");
    case UpdatePhase::Restarting: return _("restarting");
    case UpdatePhase::WaitingForController:
      return FormatText(_("waiting for the controller, probe %d"), view.attempt);
    case UpdatePhase::CheckingVersion: return _("checking the version");
    default: break;  // not shown on the line (ShownPhase)
  }
  return "";
}

std::string BarLine(const ProgressView& view) {
  const int percent = view.percent < 0 ? 0 : view.percent > 100 ? 100 : view.percent;
  const auto filled = static_cast<std::size_t>(percent) * kBarWidth / 100;
  // Appended piece by piece: gcc 12 misreads "[" + std::string(...) as an overlapping copy.
  std::string line = "[";
  line.append(filled, '#').append(kBarWidth - filled, '-');
  line.append("] ").append(Format("%3d%%", percent)).append("  ").append(PhaseText(view));
  if (view.bytesPerSecond) line += "  " + Kibs(*view.bytesPerSecond) + " KiB/s";
  if (view.timeLeft) line += "  " + FormatText(_("%s left"), MinutesSeconds(*view.timeLeft).c_str());
  return line;
}

std::string PlainLine(const ProgressView& view) {
  const int percent = view.percent < 0 ? 0 : view.percent > 100 ? 100 : view.percent;
  std::string line = Format("progress %d%% phase=%s", percent, PhaseWord(view));
  line += view.block ? Format(" block=%u/%u", *view.block, view.blocks) : std::string(" block=-");
  if (view.notAnswering) line += Format(" attempt=%d tries=%d", view.attempt, view.tries);
  else if (view.phase == UpdatePhase::WaitingForController) line += Format(" attempt=%d", view.attempt);
  line += " speed=" + (view.bytesPerSecond ? Kibs(*view.bytesPerSecond) + "KiB/s" : std::string("-"));
  line += " left=" + (view.timeLeft ? Format("%llds", static_cast<long long>(WholeSecondsUp(*view.timeLeft)))
                                    : std::string("-"));
  return line;
}

std::string FinalLine(std::uint32_t blocksRewritten, std::uint32_t blocks, std::uint64_t bytes,
                      std::chrono::milliseconds took) {
  return FormatText(_("rewrote %u of %u blocks, %llu bytes, in %.1f s"), blocksRewritten, blocks,
                    static_cast<unsigned long long>(bytes), static_cast<double>(took.count()) / 1000.0);
}

}  // namespace ombrix::cli
