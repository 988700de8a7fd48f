/*
 * Tallies differences through a callback that CompareBlocks calls, over a silent link of its own,
 * so a failure here shows no message box.
 */
#include "cli/differing_blocks.h"

#include "cli/terminal_ports.h"

namespace ombrix::cli {

std::optional<std::uint32_t> CountDifferingBlocks(UpdateComponents& parts, DeviceHandle device, std::uint32_t imageSize,
                                                  ExchangeNotices& notices,
                                                  const std::function<void(const Block&)>& before) {
  SilentMessages silent;
  DeviceLink link(parts.ports.hid, silent, notices);
  FlashCommands commands(link, parts.image);
  std::uint32_t differing = 0;
  const std::optional<BlockDifference> stopped = CompareBlocks(
      commands, device, imageSize,
      [&differing](const Block&) {
        ++differing;
        return true;
      },
      before);
  // A comparison that broke off has counted only some blocks, so its partial tally is dropped.
  if (stopped) return std::nullopt;
  return differing;
}

}  // namespace ombrix::cli
