// check --all compares the controllers at once, as flash --all updates them: while one waits
// for its answer, the others' exchanges go on. What each says still comes out in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "cli/commands/commands.h"
#include "cli/controllers/simulated_source.h"
#include "shared/sample_firmware.h"
#include "support/forwarding_backend.h"

namespace ombrix::cli {
namespace {

// The simulated controllers' backend, counting the reads that wait at the same time.
class OverlapCountingBackend final : public testing::ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  int MostAtOnce() const { return m_most.load(); }

 private:
  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    // The increment's own result is used, so two overlapping reads get 1 and 2; a separate load
    // afterwards could give both the same number.
    const int waiting = ++m_waiting;
    int most = m_most.load();
    // Raises the maximum without a lock: a failed exchange reloads most, so the loop ends once
    // this count is stored or another thread has stored one at least as high. If 1 is stored and
    // counts 2 and 3 arrive together, 3 remains whichever goes first.
    while (waiting > most && !m_most.compare_exchange_weak(most, waiting)) {
    }
    const IoStatus status = ForwardingBackend::Read(device, buffer, timeout);
    --m_waiting;
    return status;
  }

  std::atomic<int> m_waiting{0};
  std::atomic<int> m_most{0};
};

// Hands the command the counting backend in place of the simulated one, while the clock and the
// waits stay the simulation's.
class CountingSource final : public DeviceSource {
 public:
  explicit CountingSource(int controllers) : m_simulated(SimScenario::Ready, controllers) {}
  HidBackend& Hid() override { return m_counting; }
  Clock& Time() override { return m_simulated.Time(); }
  void StartWatching() override {}
  ChangeWait WaitForChange(std::chrono::milliseconds bound) override { return m_simulated.WaitForChange(bound); }
  int MostAtOnce() const { return m_counting.MostAtOnce(); }

 private:
  SimulatedSource m_simulated;
  // Built from m_simulated.Hid(), so it must stay declared after m_simulated: members are
  // initialised in the order of their declaration.
  OverlapCountingBackend m_counting{m_simulated.Hid()};
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

TEST(CheckAll, ComparesTheControllersAtOnceAndReportsThemInOrder) {
  const std::filesystem::path image = std::filesystem::path(::testing::TempDir()) / "check_all_sample.dat";
  ASSERT_EQ(WriteSampleImage(image, MakeSampleHeader(kSampleImageVersion, 0, kSampleImageSize, kSampleProductId)), "");
  const std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());
  ASSERT_NE(out, nullptr);
  Console console(out.get(), out.get());
  CountingSource source(3);

  const int exitCode = RunCheck(CommandContext{console, TextSet::English, false}, source,
                                CheckOptions{.image = image, .checkedImage = {}, .json = false, .device = {}, .all = true});
  EXPECT_EQ(exitCode, 0);
  // Reads made strictly one after another would leave this at 1. Two prove the overlap; all three
  // need not meet at one moment.
  EXPECT_GE(source.MostAtOnce(), 2);

  std::fflush(out.get());
  std::rewind(out.get());
  std::string text;
  // An int keeps EOF apart from the byte 0xFF.
  for (int c = std::fgetc(out.get()); c != EOF; c = std::fgetc(out.get())) text.push_back(static_cast<char>(c));
  // Each controller's lines whole under its location, in the order of the search.
  const std::size_t first = text.find("sim-1:\ncontroller 2.30, image 2.31\nblock    2  at 0x002000");
  const std::size_t second = text.find("sim-2:\ncontroller 2.30, image 2.31\nblock    3  at 0x003000");
  const std::size_t third = text.find("sim-3:\ncontroller 2.30, image 2.31\nblock    4  at 0x004000");
  EXPECT_NE(first, std::string::npos) << text;
  // npos is the largest size_t, so a missing later text passes the comparison before it: without
  // sim-3, second < third still holds, and the check of third against npos is what fails.
  EXPECT_LT(first, second) << text;
  EXPECT_LT(second, third) << text;
  EXPECT_NE(third, std::string::npos) << text;
  std::filesystem::remove(image);
}

}  // namespace
}  // namespace ombrix::cli
