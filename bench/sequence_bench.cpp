// What the command line and the dialog send for one update, side by side: flash (ombrix-update's
// command, with --yes --quiet) and the dialog's button and worker (FirmwareSelection and
// UpdateWorker, then the detection the dialog runs when its worker ends), each over its own
// simulated controller on the virtual clock, for a controller already up to date, one with 3
// of 64 blocks differing and one with every block differing. Prints, per case, the requests the
// controller received from each and the time each took on the virtual clock (every command
// answered after 4 ms, as --simulate's controllers answer, the reconnection's 500 ms included),
// and the command line's figures over the dialog's.
//
//   ombrix_sequence_bench
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/commands/commands.h"
#include "cli/controllers/device_source.h"
#include "update/update_rig.h"

namespace ombrix::bench {
namespace {

using testing::UpdateRig;

constexpr std::uint32_t kBlocks = 64;
constexpr std::chrono::milliseconds kAnswerDelay{4};

enum class Differing { None, Three, All };

struct Figures {
  std::size_t requests = 0;
  std::chrono::milliseconds took{0};
  bool succeeded = false;
};

// One controller of the rig as the command line's source of controllers.
class RigSource final : public cli::DeviceSource {
 public:
  explicit RigSource(UpdateRig& rig) : m_rig(rig) {}
  HidBackend& Hid() override { return m_rig.backend; }
  Clock& Time() override { return m_rig.workerClock; }
  void StartWatching() override {}
  ChangeWait WaitForChange(std::chrono::milliseconds) override { return ChangeWait::TimedOut; }

 private:
  UpdateRig& m_rig;
};

sim::SimConfig Config() {
  sim::SimConfig config = testing::DefaultSimConfig();
  config.answerDelay = kAnswerDelay;
  return config;
}

// A rig with the image stored and the controller's flash as `differing` says.
void Prepare(UpdateRig& rig, Differing differing) {
  rig.StoreImage({.imageSize = kBlocks * kBlockSize});
  if (differing == Differing::All) return;
  rig.FlashHoldsImage();
  if (differing == Differing::Three)
    for (const std::uint32_t block : {3u, 30u, 60u}) rig.controller.SetFlash(block * kBlockSize + 9, {0x00});
}

Figures CommandLine(Differing differing, const std::filesystem::path& imageFile) {
  UpdateRig rig(Config());
  Prepare(rig, differing);
  {
    std::ofstream out(imageFile, std::ios::binary | std::ios::trunc);
    const std::vector<std::uint8_t> file = testing::MakeImageFile(rig.header, rig.payload);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  cli::Console console(nowhere, nowhere);
  RigSource source(rig);
  const std::chrono::milliseconds start = rig.clock.Now();
  cli::FlashOptions options;
  options.image = imageFile;
  options.assumeYes = true;
  options.quiet = true;
  const int exitCode = cli::RunFlash(cli::CommandContext{.console = console, .texts = TextSet::English}, source, options);
  Figures figures{.requests = rig.controller.Sent().size(), .took = rig.clock.Now() - start, .succeeded = exitCode == 0};
  if (nowhere != nullptr) std::fclose(nowhere);
  return figures;
}

Figures Dialog(Differing differing) {
  UpdateRig rig(Config());
  Prepare(rig, differing);
  rig.RunWorkerWhenStarted();
  const std::chrono::milliseconds start = rig.clock.Now();
  const bool started = rig.selection.CheckAndStart().kind == PreflightOutcomeKind::Started;
  // The worker has ended (it ran inside StartWorker): the interface thread's half of its end.
  rig.parts.session.OnUpdateEnded();
  const std::vector<std::string> texts = rig.messages.Texts();
  return Figures{.requests = rig.controller.Sent().size(),
                 .took = rig.clock.Now() - start,
                 .succeeded = started && !texts.empty() && texts.back() == kUpdateSuccessText};
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace
}  // namespace ombrix::bench

int main() {
  using namespace ombrix::bench;
  const std::filesystem::path image = std::filesystem::temp_directory_path() / "ombrix-sequence-bench.dat";
  std::printf("image of %u blocks; each command answered after %lld ms on the virtual clock\n", kBlocks,
              static_cast<long long>(kAnswerDelay.count()));
  std::printf("%-22s %12s %12s %10s %10s %8s %8s\n", "controller", "cli requests", "dialog req.", "cli ms", "dialog ms",
              "req x", "time x");
  bool allSucceeded = true;
  const struct {
    const char* name;
    Differing differing;
  } cases[] = {{"up to date", Differing::None}, {"3 of 64 blocks differ", Differing::Three},
               {"every block differs", Differing::All}};
  for (const auto& c : cases) {
    const Figures cli = CommandLine(c.differing, image);
    const Figures dialog = Dialog(c.differing);
    allSucceeded = allSucceeded && cli.succeeded && dialog.succeeded;
    std::printf("%-22s %12zu %12zu %10lld %10lld %8.2f %8.2f\n", c.name, cli.requests, dialog.requests,
                static_cast<long long>(cli.took.count()), static_cast<long long>(dialog.took.count()),
                Ratio(static_cast<double>(cli.requests), static_cast<double>(dialog.requests)),
                Ratio(static_cast<double>(cli.took.count()), static_cast<double>(dialog.took.count())));
  }
  std::filesystem::remove(image);
  if (!allSucceeded) std::printf("an update did not succeed: the figures are not comparable\n");
  return allSucceeded ? 0 : 1;
}
