#pragma once
// A whole update recorded through the trace's decorators over the simulated controller, and
// replayed from its trace alone: for the replay's tests and the trace's benchmark.
#include <string>

#include "sim/sim_boot_loader.h"
#include "trace/replay_ports.h"
#include "trace/trace_reader.h"
#include "trace/tracing_ports.h"
#include "update/update_rig.h"

namespace ombrix::trace {

// An image of `shape` whose payload has byte 5000 moved on by `change`.
inline ImageBytes Image(const ombrix::testing::ImageShape& shape, std::uint8_t change = 0) {
  std::vector<std::uint8_t> payload = ombrix::testing::MakePayload(shape.imageSize);
  payload[5000] = static_cast<std::uint8_t>(payload[5000] + change);
  return *ImageBytes::FromFile(ombrix::testing::MakeImageFile(ombrix::testing::MakeHeader(shape), payload));
}

// The core over some backend and clock, with recording stand-ins for the interface.
struct Core : ombrix::testing::FakeInterfaceSide {
  Core(HidBackend& hid, Clock& clock, DeviceNotices* tracedNotices = nullptr)
      : parts(UpdatePorts{.hid = hid, .imageFile = imageFile, .messages = messages, .progress = progress,
                          .controls = controls, .texts = texts, .clock = clock,
                          .notices = tracedNotices ? *tracedNotices : notices}) {}
  // Finds the controller as the pre-flight check would and runs the dialog's worker on this thread.
  UpdateOutcome Update(const ImageBytes& image) {
    std::optional<FoundDevice> found = parts.link.FindDevice(kBootVendorId, g_bootProductIds[0]).found;
    return parts.UpdateWorker(UpdateJob{.device = found ? std::move(found->device) : HidDevice{}, .image = image});
  }
  ombrix::testing::MemoryImageFile imageFile;
  UpdateComponents parts;
};

struct Recording {
  explicit Recording(const std::vector<sim::Fault>& faults = {}, bool comesBack = true) {
    backend.AddStandardBus(controller);
    for (const sim::Fault& fault : faults) controller.AddFault(fault);
    if (!comesBack) controller.SetRestartBehaviour({.comesBack = false});
  }
  Trace Run(const ImageBytes& image) {
    outcome = core.Update(image);
    tap.Note({.kind = EventKind::Outcome, .word = OutcomeWord(outcome.kind), .exitCode = outcome.Succeeded() ? 0 : 1});
    const TraceReadResult read = ReadTrace(lines.Text());
    if (!read.trace)
      readProblem = std::to_string(read.line) + ": fault " + std::to_string(static_cast<int>(read.problem.fault)) + " " +
                    read.problem.key;
    return read.trace.value_or(Trace{});
  }
  sim::VirtualClock clock;
  sim::SimController controller{clock, ombrix::testing::DefaultSimConfig()};
  sim::SimBackend backend{clock};
  MemoryLines lines;
  TraceWriter writer{lines, TraceHeader{.program = "test"}};
  TraceTap tap{writer, clock};
  TracingBackend hid{backend, tap};
  TracingClock time{clock, tap};
  ombrix::testing::RecordingMessages shownMessages;
  ombrix::testing::RecordingProgress shownProgress;
  ombrix::testing::RecordingNotices shown{shownMessages, shownProgress};
  TracingNotices notices{shown, tap};
  Core core{hid, time, &notices};
  UpdateOutcome outcome;
  std::string readProblem;  // why the trace's own reader refused it; empty when it read it
};

struct Replay {
  explicit Replay(const Trace& trace) : script(trace.events) {}
  UpdateOutcome Run(const ImageBytes& image) {
    const UpdateOutcome outcome = core.Update(image);
    script.Finish();
    return outcome;
  }
  ReplayScript script;
  ReplayBackend hid{script};
  ReplayClock time{script};
  Core core{hid, time};
};

}  // namespace ombrix::trace
