// The fake node's own promise to a reader that takes whatever one read returns, as Wine's bus
// driver does: every read returns one report, however soon its boot loader has the next one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fake_hidraw.h"

namespace ombrix::testing {
namespace {

using namespace std::chrono_literals;

TEST(FakeBootLoaderReader, TakesOneReportPerReadHoweverSoonTheNextIsDue) {
  constexpr std::uint8_t kReportsPerAnswer = 3;
  FakeHidrawBed bed;
  ASSERT_TRUE(bed.Add({.number = 0}));
  const int readerEnd = bed.ReaderEnd(0);
  ASSERT_GE(readerEnd, 0);
  // Each answer is several reports at once, numbered in their second byte.
  FakeBootLoader loader(
      bed.DeviceEnd(0),
      [](const Report& request) {
        Report answer;
        for (std::uint8_t report = 0; report < kReportsPerAnswer; ++report) {
          answer.insert(answer.end(), request.begin(), request.end());
          answer[answer.size() - 64 + 1] = report;
        }
        return std::optional<Report>(answer);
      },
      readerEnd);

  const int node = open("/dev/hidraw0", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(node, 0);
  for (std::uint8_t round = 0; round < 20; ++round) {
    const Report request(64, round);
    ASSERT_EQ(write(node, request.data(), request.size()), 64);
    for (std::uint8_t report = 0; report < kReportsPerAnswer; ++report) {
      // A slow reader: a report written too soon would wait beside this one, for one read.
      std::this_thread::sleep_for(3ms);
      pollfd readable{node, POLLIN, 0};
      ASSERT_EQ(poll(&readable, 1, 2000), 1) << "round " << int(round) << ", report " << int(report);
      std::uint8_t bytes[256];
      ASSERT_EQ(read(node, bytes, sizeof bytes), 64) << "round " << int(round) << ", report " << int(report);
      EXPECT_EQ(bytes[0], round);
      EXPECT_EQ(bytes[1], report);
    }
  }
  close(node);
}

}  // namespace
}  // namespace ombrix::testing
