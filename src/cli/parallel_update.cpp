/*
 * Runs one update per target on a thread of its own and gathers the results once all have ended.
 * Each Worker owns its image file, messages and procedure, while the HID backend and the clock are
 * shared. Workers, start flags and summaries all use the target's index, which is also the index
 * of its progress slot. Results are read only after the threads are joined, so they need no
 * locking.
 */
#include "cli/parallel_update.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "cli/terminal_ports.h"
#include "cli/update_outcome.h"
#include "firmware/std_image_file.h"
#include "update/update_worker.h"

namespace ombrix::cli {
namespace {

// One controller's update with ports of its own.
class Worker {
 public:
  Worker(HidBackend& hid, Clock& clock, ProgressSink& progress, const std::filesystem::path& image,
         const FirmwareHeader& header)
      : m_procedure(Ports{.hid = &hid, .imageFile = &m_imageFile, .messages = &m_messages, .progress = &progress,
                          .clock = &clock}) {
    m_procedure.m_firmwarePath = image;
    m_procedure.m_header = header;
  }

  // On the worker's own thread.
  void Run(UpdateJob job) {
    const auto start = std::chrono::steady_clock::now();
    m_procedure.UpdateWorker(std::move(job));
    m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  std::vector<std::string> Texts() { return m_messages.Take(); }
  double Seconds() const { return m_seconds; }

 private:
  // Declared before m_procedure, which holds pointers to this and to m_messages: members are
  // destroyed in reverse order, so the procedure goes first.
  StdImageFile m_imageFile;
  SilentMessages m_messages;
  UpdateProcedure m_procedure;
  double m_seconds = 0;
};

}  // namespace

std::vector<ControllerSummary> UpdateInParallel(HidBackend& hid, Clock& clock, const std::filesystem::path& image,
                                                const FirmwareHeader& header, std::vector<UpdateTarget> targets,
                                                ParallelProgress& progress) {
  // Held by pointer, so a worker stays at its address when the vector grows while earlier threads
  // are already using theirs.
  std::vector<std::unique_ptr<Worker>> workers;
  std::vector<bool> started(targets.size(), false);
  {
    // Leaving this scope joins every jthread; the results below must not be read before that.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      // Created even if its thread then fails to start, which keeps workers[i] matched to
      // targets[i]; its seconds stay 0 in that case.
      workers.push_back(std::make_unique<Worker>(hid, clock, progress.Sink(i), image, header));
      UpdateJob job{targets[i].device, header, targets[i].controller.location};
      try {
        threads.emplace_back([worker = workers.back().get(), job = std::move(job)]() mutable {
          worker->Run(std::move(job));
        });
        started[i] = true;
      } catch (const std::system_error&) {
        hid.Close(targets[i].device);  // no worker took it over
      }
    }
  }  // every worker has ended here

  std::vector<ControllerSummary> summaries;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    ControllerSummary summary;
    summary.location = targets[i].controller.location;
    summary.path = targets[i].controller.path;
    summary.fromVersion = targets[i].fromVersion;
    summary.imageVersion = header.VersionValue();
    summary.blocksRewritten = progress.BlocksRewritten(i);
    summary.seconds = workers[i]->Seconds();
    // A worker reports its end only through its messages, so the outcome is worked out from their
    // texts and the image's version.
    const UpdateOutcome outcome =
        started[i] ? OutcomeOfWorker(workers[i]->Texts(), header.VersionValue()) : WorkerNotStarted();
    summary.succeeded = outcome.succeeded;
    summary.outcome = outcome.word;
    summary.text = outcome.text;
    summary.toVersion = outcome.cameBackWith;
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

}  // namespace ombrix::cli
