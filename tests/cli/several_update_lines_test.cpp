// The lines of several updates at once: what a worker's controller says on the way (a command
// that failed) is shown under that controller's location, on a terminal and without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "cli/progress/several_update_lines.h"
#include "sim/virtual_clock.h"

namespace ombrix::cli {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

CommandFailure Failed(FailedCommand command) {
  CommandFailure failure;
  failure.command = command;
  return failure;
}

// Everything written to `file` so far.
std::string ReadBack(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
  return text;
}

TEST(SeveralUpdateLines, AFailedCommandIsShownUnderItsControllersLocation) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "plain");
    const std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());
    ASSERT_NE(out, nullptr);
    Console console(out.get(), out.get());
    sim::VirtualClock clock;
    ParallelProgress lines(console, clock, {"1-2", "1-10.4"}, terminal ? ProgressMode::Bar : ProgressMode::Plain);
    lines.Start();
    lines.Notices(1).OnCommandFailed(Failed(FailedCommand::BlockCrc));
    lines.Notices(1).OnCommandFailed(Failed(FailedCommand::Erase));
    lines.Notices(0).OnCommandFailed(Failed(FailedCommand::WritePiece));
    lines.Stop();
    const std::string text = ReadBack(out.get());
    const std::string row = terminal ? "\r\x1b[2K" : "";
    // Each in the order it came, its location padded as the progress lines have it.
    EXPECT_NE(text.find(row + "1-10.4  crc error\n" + row + "1-10.4  eraseFlash error\n"), std::string::npos) << text;
    EXPECT_NE(text.find(row + "1-2     writeFirmware error\n"), std::string::npos) << text;
    // Once each: a later drawing round does not repeat them.
    EXPECT_EQ(text.find("crc error"), text.rfind("crc error")) << text;
  }
}

}  // namespace
}  // namespace ombrix::cli
