// The words of the progress line: the bar, the plain line of fields and the final line.
#include "cli/progress/line_text.h"

#include <cstdio>

#include "cli/terminal/line_fit.h"
#include "cli/translation/translate.h"
#include "update/progress_meter.h"
#include "update/update_outcome.h"

namespace ombrix::cli {
namespace {

constexpr std::size_t kBarWidth = 30;
constexpr std::size_t kNarrowestBar = 10;  // narrower, a bar tells nothing

// The core's word for the step a line shows; only a try without answer is the line's own.
const char* PhaseWord(const ProgressView& view) {
  return view.notAnswering ? "not-answering" : ombrix::PhaseWord(view.phase);
  return "";
}

// For short pieces only: snprintf cuts anything beyond 127 characters.
std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string Kibs(double bytesPerSecond) { return Format("%.1f", KibPerSecond(bytesPerSecond)); }

std::string MinutesSeconds(std::chrono::milliseconds time) {
  // Rounded up: "0:01 left" until the very end, never "0:00" while something is left.
  const long long seconds = WholeSecondsUp(time);
  // 125 seconds give 2:05; minutes are not turned into hours, so 3600 seconds give 60:00.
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
      // Before its first probe there is no count to give.
      return view.attempt > 0 && view.probes > 0
                 ? FormatText(_("waiting for the controller %d of %d"), view.attempt, view.probes)
                 : _("waiting for the controller");
    case UpdatePhase::CheckingVersion: return _("checking the version");
    default: break;  // not shown on the line (ShownPhase)
  }
  return "";
}

std::string ShortPhaseText(const ProgressView& view) {
  const unsigned block = view.block.value_or(0);
  if (view.notAnswering)
    return view.attempt < view.tries ? FormatText(_("no answer %d/%d"), view.attempt + 1, view.tries)
                                     : FormatText(_("no answer after %d"), view.tries);
  switch (view.phase) {
    case UpdatePhase::Comparing:
      return view.block ? FormatText(_("comparing %u/%u"), block, view.blocks) : _("comparing");
    case UpdatePhase::Writing:
      return view.block ? FormatText(_("writing %u/%u"), block, view.blocks) : _("writing");
    case UpdatePhase::Verifying:
      return view.block ? FormatText(_("verifying %u/%u"), block, view.blocks) : _("verifying");
    case UpdatePhase::WaitingForController:
      return view.attempt > 0 && view.probes > 0 ? FormatText(_("waiting %d/%d"), view.attempt, view.probes)
                                                 : _("waiting");
    default: break;  // short enough as they are
  }
  return PhaseText(view);
}

namespace {

// What the line for a person may hold, most needed first: the percent and the step, the
// warning, the bar, the speed, the time left.
struct LineParts {
  bool speed = true;
  bool left = true;
  bool bar = true;
  bool longStep = true;
  bool warning = true;
};

// The ways of fitting, in the order they are tried (see BarLine).
constexpr LineParts kFittings[] = {
    {},
    {.left = false},
    {.speed = false, .left = false},
    {.speed = false, .left = false, .bar = false},
    {.speed = false, .left = false, .bar = false, .longStep = false},
    {.speed = false, .left = false, .bar = false, .longStep = false, .warning = false},
};

// The programming pass is the only one the bar measures.
bool InProgrammingPass(const ProgressView& view) {
  return view.phase == UpdatePhase::Comparing || view.phase == UpdatePhase::Writing;
}

std::string Bar(int percent, std::size_t width) {
  const auto filled = static_cast<std::size_t>(percent) * width / 100;
  // Appended piece by piece: gcc 12 misreads "[" + std::string(...) as an overlapping copy.
  std::string bar = "[";
  bar.append(filled, '#').append(width - filled, '-');
  return bar.append("] ");
}

// The line with `parts` and a bar of `barWidth` (0: none).
std::string Compose(const ProgressView& view, std::string_view prefix, const LineParts& parts, std::size_t barWidth) {
  const int percent = view.percent < 0 ? 0 : view.percent > 100 ? 100 : view.percent;
  std::string line(prefix);
  if (barWidth > 0) line.append(Bar(percent, barWidth)).append(Format("%3d%%", percent));
  else line.append(Format("%d%%", percent));
  line.append("  ").append(parts.longStep ? PhaseText(view) : ShortPhaseText(view));
  // The figures measure the programming pass; after it they would only stand still.
  const bool programming = InProgrammingPass(view);
  if (parts.speed && programming && view.bytesPerSecond) line += "  " + Kibs(*view.bytesPerSecond) + " KiB/s";
  if (parts.left && programming && view.timeLeft)
    line += "  " + FormatText(_("%s left"), MinutesSeconds(*view.timeLeft).c_str());
  if (parts.warning && view.doNotUnplug) line += "  " + std::string(_("do not unplug"));
  return line;
}

}  // namespace

std::string BarLine(const ProgressView& view, std::optional<std::size_t> columns, std::string_view prefix) {
  const bool withBar = InProgrammingPass(view);
  if (!columns) return Compose(view, prefix, {}, withBar ? kBarWidth : 0);
  const std::size_t room = *columns > 0 ? *columns - 1 : 0;
  for (const LineParts& parts : kFittings) {
    if (parts.bar && withBar) {
      for (std::size_t width = kBarWidth; width >= kNarrowestBar; --width) {
        std::string line = Compose(view, prefix, parts, width);
        if (DisplayColumns(line) <= room) return line;
      }
      continue;
    }
    if (parts.bar && !withBar) continue;  // the same line as without the bar
    std::string line = Compose(view, prefix, parts, 0);
    if (DisplayColumns(line) <= room) return line;
  }
  return FitToColumns(Compose(view, prefix, kFittings[std::size(kFittings) - 1], 0), columns);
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
  // 2400 ms are shown as 2.4 s; the cast of bytes matches %llu whatever type uint64_t is on the
  // platform.
  return FormatText(_("rewrote %u of %u blocks, %llu bytes, in %.1f s"), blocksRewritten, blocks,
                    static_cast<unsigned long long>(bytes), static_cast<double>(took.count()) / 1000.0);
}

}  // namespace ombrix::cli
