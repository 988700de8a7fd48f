// The simulated boot loader served on a USB gadget: every output report the host's kernel
// delivers to /dev/hidgN goes to a SimController, every answer it gives goes back as an input
// report, and when the controller leaves the bus (a restart, an unplug) the gadget's UDC is
// unbound, to be bound again when the controller comes back. Runs inside the test VM, as root.
//
// Usage: ombrix-gadget-boot-loader --gadget DIR --udc dummy_udc.N --node /dev/hidgN
//          [--index N | --blank] [--fault NAME] [--plug-after MS] [--deaf-after N] [--ready FILE]
//          [--image FILE --report FILE]
// It serves until SIGTERM or SIGINT, then writes the report (key=value lines) and exits 0; it
// exits 1 when the gadget cannot be plugged, 2 on bad options.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <thread>

#include "firmware/image_bytes.h"
#include "gadget_port.h"
#include "platform/linux/monotonic_clock.h"
#include "shared/simulated_controllers.h"
#include "sim/sim_boot_loader.h"
#include "sim/sim_controller.h"

namespace {

using namespace ombrix;
using std::chrono::milliseconds;

volatile std::sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

// The faults a run can ask for by name: the simulator's own, on the real stack.
bool AddNamedFault(sim::SimController& controller, const std::string& name) {
  if (name == "no-answer") {
    // Block 2's comparison goes unanswered once: the exchange's retry must carry it.
    controller.AddFault({.kind = sim::FaultKind::NoAnswer, .command = sim::sim_command::compareBlockCrc,
                         .addressFrom = 2 * sim::kSimBlockSize, .addressTo = 3 * sim::kSimBlockSize});
  } else if (name == "stray-report") {
    // A second copy of every erase's answer, an input report nobody asked for.
    controller.AddFault({.kind = sim::FaultKind::StrayAnswer, .command = sim::sim_command::eraseFlash,
                         .times = -1, .delay = milliseconds{1}});
  } else if (name == "unplug") {
    // Pulled out at the third piece written, and left out.
    controller.AddFault({.kind = sim::FaultKind::Unplug, .command = sim::sim_command::writeFirmware, .after = 2});
  } else if (name != "none") {
    return false;
  }
  return true;
}

struct Counts {
  int requests = 0;
  int odd = 0;  // output reports that were not 64 bytes with the command report id
  int answers = 0;
  int plugs = 0;
};

void WriteReport(const std::string& path, const sim::SimController& controller, const std::string& imagePath,
                 const Counts& counts) {
  std::string equal = "unknown";
  if (!imagePath.empty()) {
    std::ifstream file(imagePath, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::optional<ImageBytes> image = ImageBytes::FromFile(std::move(bytes));
    const std::vector<std::uint8_t> flash = controller.Flash();
    if (image) {
      const auto payload = image->Payload();
      equal = payload.size() <= flash.size() && std::equal(payload.begin(), payload.end(), flash.begin()) ? "yes" : "no";
    }
  }
  std::ofstream out(path);
  out << "requests=" << counts.requests << "\nodd_requests=" << counts.odd << "\nanswers=" << counts.answers
      << "\nplugs=" << counts.plugs << "\nrestarts=" << controller.RestartCount()
      << "\nversion=" << controller.Version() << "\nflash_equals_image=" << equal << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The simulated boot loader on a USB gadget", "ombrix-gadget-boot-loader"};
  std::string gadget, udc, node, fault = "none", ready, imagePath, reportPath;
  int index = 0;
  bool blank = false;
  int plugAfterMs = 0;
  int deafAfter = -1;
  app.add_option("--gadget", gadget)->required();
  app.add_option("--udc", udc)->required();
  app.add_option("--node", node)->required();
  app.add_option("--index", index)->check(CLI::Range(0, 31));
  app.add_flag("--blank", blank);
  app.add_option("--fault", fault);
  app.add_option("--plug-after", plugAfterMs)->check(CLI::Range(0, 600000));
  app.add_option("--deaf-after", deafAfter)->check(CLI::Range(0, 1000000));
  app.add_option("--ready", ready);
  app.add_option("--image", imagePath);
  app.add_option("--report", reportPath);
  CLI11_PARSE(app, argc, argv);

  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);

  MonotonicClock clock;
  sim::SimConfig config;
  config.version = kSimulatedVersion;
  config.restartDelay = milliseconds{1000};
  sim::SimController controller(clock, config);
  controller.SetFlash(0, blank ? std::vector<std::uint8_t>(config.flashSize, 0xFF)
                               : SimulatedFlash(config.flashSize, index));
  if (!AddNamedFault(controller, fault)) {
    std::fprintf(stderr, "unknown fault: %s\n", fault.c_str());
    return 2;
  }
  usb_stack::GadgetPort port(gadget, udc, node);
  Counts counts;
  if (plugAfterMs > 0) {
    controller.Unplug();
    std::this_thread::sleep_for(milliseconds{plugAfterMs});
    controller.Plug();
  }

  std::uint64_t generation = 0;
  std::size_t cursor = 0;
  std::deque<Report> outgoing;
  while (!g_stop) {
    std::string error;
    const bool present = controller.Present();
    if (present && !port.Plugged()) {
      if (!port.Plug(controller.UsbProductId(), error)) {
        std::fprintf(stderr, "gadget: %s\n", error.c_str());
        return 1;
      }
      controller.Attach(generation, cursor);
      outgoing.clear();
      ++counts.plugs;
      std::fprintf(stderr, "gadget: plugged in (%d)\n", counts.plugs);
      if (!ready.empty()) std::ofstream(ready) << counts.plugs << '\n';
    } else if (!present && port.Plugged()) {
      if (!port.Unplug(error)) std::fprintf(stderr, "gadget: %s\n", error.c_str());
      std::fprintf(stderr, "gadget: unplugged\n");
    }
    if (!port.Plugged()) {
      std::this_thread::sleep_for(milliseconds{10});
      continue;
    }
    bool writable = false;
    std::size_t length = 0;
    // --deaf-after N: after N requests the firmware hangs, on the bus, taking no more reports.
    if (deafAfter >= 0 && counts.requests >= deafAfter) {
      std::this_thread::sleep_for(milliseconds{10});
      continue;
    }
    if (const std::optional<Report> request = port.Poll(10, !outgoing.empty(), writable, length)) {
      ++counts.requests;
      if (length != kReportSize || (*request)[0] != kCommandReportId) ++counts.odd;
      bool pending = false;
      controller.Receive(*request, pending);
    }
    Report answer{};
    milliseconds wakeAt{};
    while (controller.ReadStep(cursor, generation, clock.Now(), answer, wakeAt) ==
           sim::SimController::ReadOutcome::Answer) {
      outgoing.push_back(answer);
    }
    // Room seen at this round's poll; answers queued since go out at the next one, 10 ms on.
    if (!outgoing.empty() && writable) {
      if (port.Send(outgoing.front())) {
        outgoing.pop_front();
        ++counts.answers;
      }
    }
  }
  if (!reportPath.empty()) WriteReport(reportPath, controller, imagePath, counts);
  return 0;
}
