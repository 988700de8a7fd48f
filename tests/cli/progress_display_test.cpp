// The progress line over whole updates of the simulated controller on its virtual clock, as
// ombrix-update's flash runs them (the check, then the update, nothing compared beforehand):
// the speed counts only what was written, the time left follows the blocks passed so far, and
// the final line adds up what was done.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "cli/controllers/controller_update.h"
#include "cli/progress/single_update_line.h"
#include "cli/terminal/terminal_ports.h"
#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

using cli::ProgressDisplay;
using cli::ProgressMode;

constexpr std::uint32_t kBlocks = 8;

struct PlainRun {
  std::vector<std::string> programming;  // the plain lines of the programming pass
  std::string final;                     // the final line
};

// Flashes an image of kBlocks blocks in plain mode; the flash already holds the blocks whose
// index is in `equal`. Each command is answered after 10 ms of virtual time.
PlainRun Flash(const std::vector<std::uint32_t>& equal) {
  sim::VirtualClock clock;
  sim::SimConfig config = DefaultSimConfig();
  config.answerDelay = std::chrono::milliseconds{10};
  sim::SimController controller(clock, config);
  sim::SimBackend backend(clock);
  backend.AddStandardBus(controller);
  FakeInterfaceSide side;
  MemoryImageFile imageFile;
  const FirmwareHeader header = MakeHeader({.imageSize = kBlocks * kBlockSize});
  const std::vector<std::uint8_t> payload = MakePayload(kBlocks * kBlockSize);
  imageFile.Store(kImagePath, MakeImageFile(header, payload));
  for (const std::uint32_t block : equal) {
    const auto from = payload.begin() + block * kBlockSize;
    controller.SetFlash(block * kBlockSize, std::vector<std::uint8_t>(from, from + kBlockSize));
  }

  cli::Console console;
  ::testing::internal::CaptureStdout();
  {
    ProgressDisplay display(console, clock, ProgressMode::Plain);
    cli::TerminalNotices notices(console, false, &display);
    cli::ControllerUpdate update(backend, clock, display, notices);
    EXPECT_EQ(update.Check(kImagePath, *ImageBytes::FromFile(MakeImageFile(header, payload))).kind,
              PreflightOutcomeKind::Passed);
    display.Begin();
    EXPECT_EQ(update.Run().kind, UpdateOutcomeKind::Success);
  }
  PlainRun run;
  std::istringstream lines(::testing::internal::GetCapturedStdout());
  for (std::string line; std::getline(lines, line);) {
    if (line.find("phase=comparing") != std::string::npos || line.find("phase=writing") != std::string::npos)
      run.programming.push_back(line);
    if (line.starts_with("rewrote ")) run.final = line;
  }
  return run;
}

std::string Field(const std::string& line, const std::string& name) {
  std::smatch match;
  return std::regex_search(line, match, std::regex(" " + name + "=([^ ]*)")) ? match[1].str() : "(none)";
}

TEST(ProgressOnTheVirtualClock, HalfTheBlocksSkippedGoAsFastAsTheWrittenHalf) {
  const PlainRun all = Flash({});
  const PlainRun half = Flash({1, 3, 5, 7});
  ASSERT_EQ(all.programming.size(), kBlocks);
  ASSERT_EQ(half.programming.size(), kBlocks);

  // The same speed: the blocks left alone took time, but the speed is that of the writes.
  const std::string speed = Field(all.programming.back(), "speed");
  EXPECT_TRUE(std::regex_match(speed, std::regex(R"(\d+\.\dKiB/s)"))) << speed;
  EXPECT_EQ(Field(half.programming.back(), "speed"), speed);
  EXPECT_NE(all.final, half.final);
  EXPECT_TRUE(all.final.starts_with("rewrote 8 of 8 blocks, 32768 bytes, in ")) << all.final;
  EXPECT_TRUE(half.final.starts_with("rewrote 4 of 8 blocks, 16384 bytes, in ")) << half.final;
}

TEST(ProgressOnTheVirtualClock, TimeLeftFollowsTheBlocksPassedSoFar) {
  // Every block differs and takes the same time T on the virtual clock (4 KiB at the speed
  // shown): after the k-th, (8 - k) * T are left, whole seconds rounded up.
  const PlainRun all = Flash({});
  ASSERT_EQ(all.programming.size(), kBlocks);
  const double blockSeconds = 4.0 / std::stod(Field(all.programming.back(), "speed"));
  for (std::size_t line = 0; line < kBlocks; ++line) {
    const std::string left = Field(all.programming[line], "left");
    ASSERT_TRUE(std::regex_match(left, std::regex(R"(\d+s)"))) << all.programming[line];
    EXPECT_NEAR(std::stod(left), static_cast<double>(kBlocks - 1 - line) * blockSeconds, 1.0) << all.programming[line];
  }
  // The first block equal: nothing tells what a write costs until one was written.
  const PlainRun half = Flash({0, 2, 4, 6});
  ASSERT_EQ(half.programming.size(), kBlocks);
  EXPECT_EQ(Field(half.programming.front(), "left"), "-");
  for (std::size_t line = 1; line < kBlocks; ++line)
    EXPECT_TRUE(std::regex_match(Field(half.programming[line], "left"), std::regex(R"(\d+s)"))) << half.programming[line];
  EXPECT_EQ(Field(half.programming.back(), "left"), "0s");
}

}  // namespace
}  // namespace ombrix::testing
