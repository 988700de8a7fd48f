#pragma once
// The core's components, as the dialog owns them, to a simulated controller on the usual bus, with recording stand-ins
// for the interface side and an image file in memory. Virtual time: nothing in these tests
// waits for real.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/device_ids.h"
#include "firmware/image_bytes.h"
#include "sim/sim_backend.h"
#include "sim/sim_controller.h"
#include "sim/virtual_clock.h"
#include "support/fake_ports.h"
#include "update/firmware_selection.h"
#include "support/memory_image_file.h"

namespace ombrix::testing {

inline constexpr std::uint32_t kControllerProductId = 0xC3BE;
inline const std::filesystem::path kImagePath = "/images/pad.dat";

// The version value as the header and the boot loader both hold it.
constexpr std::uint32_t VersionValue(std::uint16_t version, std::uint16_t beta) {
  return std::uint32_t{version} | (std::uint32_t{beta} << 16);
}

struct ImageShape {
  std::uint32_t imageSize = 8192;
  std::uint16_t version = 231;
  std::uint16_t beta = 0;
  std::uint32_t productId = kControllerProductId;
};

inline FirmwareHeader MakeHeader(const ImageShape& image) {
  FirmwareHeader header{};
  auto put = [](auto& field, std::uint32_t value) {
    for (std::size_t i = 0; i < field.bytes.size(); ++i) field.bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(header.version, image.version);
  put(header.beta, image.beta);
  put(header.imageSize, image.imageSize);
  put(header.productId, image.productId);
  return header;
}

// The payload: never 0xFF, so each block differs from erased flash, and each block differs
// from every other.
inline std::vector<std::uint8_t> MakePayload(std::uint32_t size) {
  std::vector<std::uint8_t> payload(size);
  for (std::uint32_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>((i * 7 + (i >> 12) * 13) % 251);
  return payload;
}

// The header, then the payload; a payload longer than any image gives only the header.
inline std::vector<std::uint8_t> MakeImageFile(const FirmwareHeader& header, const std::vector<std::uint8_t>& payload) {
  // Bounded, so the length of the file cannot wrap: without the bound gcc 12 takes the copies
  // below for writes past an empty vector.
  const std::size_t payloadSize = payload.size() <= kLargestImageFile ? payload.size() : 0;
  std::vector<std::uint8_t> file(sizeof header + payloadSize);
  std::memcpy(file.data(), &header, sizeof header);
  std::copy_n(payload.begin(), payloadSize, file.begin() + sizeof header);
  return file;
}

// The worker's time port: forwards to the simulation's clock and records each sleep, with the
// device handles open at that moment.
class RecordingClock final : public Clock {
 public:
  RecordingClock(sim::VirtualClock& clock, sim::SimBackend& backend) : m_clock(clock), m_backend(backend) {}
  std::chrono::milliseconds Now() override { return m_clock.Now(); }
  void Sleep(std::chrono::milliseconds duration) override {
    std::lock_guard lock(m_mutex);
    sleeps.push_back(duration);
    openHandlesAtSleep.push_back(m_backend.OpenHandleCount());
    m_clock.Sleep(duration);
  }
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<int> openHandlesAtSleep;

 private:
  std::mutex m_mutex;
  sim::VirtualClock& m_clock;
  sim::SimBackend& m_backend;
};

inline sim::SimConfig DefaultSimConfig() {
  sim::SimConfig config;
  config.flashSize = 512 * 1024;  // room for a 409600-byte image
  config.version = VersionValue(230, 0);
  config.restartDelay = std::chrono::milliseconds{100};  // back before the first probe
  return config;
}

struct UpdateRig : FakeInterfaceSide {
  explicit UpdateRig(sim::SimConfig config = DefaultSimConfig()) : controller(clock, config) {
    backend.AddStandardBus(controller);
  }
  // A job the stand-in worker kept is closed while the backend is still there.
  ~UpdateRig() { worker.running.reset(); }
  UpdateRig(const UpdateRig&) = delete;
  UpdateRig& operator=(const UpdateRig&) = delete;

  // Puts the image where the chooser will find it and returns its header.
  FirmwareHeader StoreImage(const ImageShape& image) {
    header = MakeHeader(image);
    payload = MakePayload(image.imageSize);
    imageFile.Store(kImagePath, MakeImageFile(header, payload));
    chooser.choice = kImagePath;
    return header;
  }

  // The job the button's handler hands over on confirmation (the controller found as its
  // search finds it), run by the worker on this thread as the worker thread would run it.
  // StoreImage first.
  UpdateJob Job() {
    std::optional<FoundDevice> found = parts.link.FindDevice(kBootVendorId, g_bootProductIds[0]).found;
    return UpdateJob{.device = found ? std::move(found->device) : HidDevice(), .image = Image()};
  }
  void RunWorker() { parts.UpdateWorker(Job()); }
  // The stored image as the pre-flight check reads it.
  ImageBytes Image() const { return *ImageBytes::FromFile(MakeImageFile(header, payload)); }

  void RunWorker(const ImageShape& image) {
    StoreImage(image);
    RunWorker();
  }

  // A confirmed update then runs its worker on this thread, inside StartWorker, as the worker
  // thread would, with the job handed over.
  void RunWorkerWhenStarted() {
    worker.start = [this](UpdateJob job) { parts.UpdateWorker(std::move(job)); };
  }

  // Flash equal to the image, so no block needs rewriting.
  void FlashHoldsImage() { controller.SetFlash(0, payload); }

  sim::VirtualClock clock;
  sim::SimController controller;
  sim::SimBackend backend{clock};
  RecordingClock workerClock{clock, backend};
  MemoryImageFile imageFile;
  UpdateComponents parts{PortsFor(backend, imageFile, workerClock)};
  FirmwareSelection selection{parts, chooser, worker};

  FirmwareHeader header{};
  std::vector<std::uint8_t> payload;
};

}  // namespace ombrix::testing
