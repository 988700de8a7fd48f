// Answers from a device are outside input: a faulty or hostile device can send any report.
// Feeds the fuzzer's bytes as the device's side of every read (64 bytes a report; a control
// byte before each decides done, timed out or gone) and runs the identification queries, the
// block commands and a whole update over them. Nothing may overflow, and everything must end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "device/flash_commands.h"
#include "firmware/firmware_image.h"
#include "sim/virtual_clock.h"
#include "support/fake_ports.h"
#include "update/firmware_selection.h"
#include "support/memory_image_file.h"

using namespace ombrix;

namespace {

class OneInterface final : public InterfaceList {
 public:
  Entry GetInterface(std::uint32_t index, InterfaceDescription& described) override {
    described = {};
    if (index != 0) return Entry::Missing;
    described = {.path = "fuzz", .interfaceNumber = 2};
    return Entry::Ok;
  }
};

// Every read takes the next control byte and report from the input; when the input runs out
// the device is gone.
class FuzzBackend final : public HidBackend {
 public:
  FuzzBackend(const std::uint8_t* data, std::size_t size, Clock& clock) : m_data(data), m_size(size), m_clock(clock) {}

  std::unique_ptr<InterfaceList> ListInterfaces() override { return std::make_unique<OneInterface>(); }

  int openHandles = 0;

 private:
  DeviceHandle OpenPath(const std::string&, HidError&) override {
    ++openHandles;
    return 7;
  }
  bool GetAttributes(DeviceHandle, std::uint16_t& vendorId, std::uint16_t& productId) override {
    vendorId = 0xE7A3;
    productId = 0xC3A7;
    return true;
  }
  void Close(DeviceHandle) override { --openHandles; }
  IoStatus Write(DeviceHandle, std::span<const std::uint8_t> report, std::chrono::milliseconds,
                 std::unique_ptr<PendingWrite>&) override {
    return report.size() == 64 ? IoStatus::Done : IoStatus::Gone;
  }
  // The input decides every read; a discard takes nothing from it.
  void DiscardInput(DeviceHandle) override {}
  IoStatus Read(DeviceHandle, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    if (m_offset >= m_size) return IoStatus::Gone;
    const std::uint8_t control = m_data[m_offset++];
    if (control % 4 == 0) {
      m_clock.Sleep(timeout);
      return IoStatus::TimedOut;
    }
    const std::size_t count = std::min({buffer.size(), std::size_t{64}, m_size - m_offset});
    std::copy_n(m_data + m_offset, count, buffer.begin());
    m_offset += count;
    return IoStatus::Done;
  }

  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_offset = 0;
  Clock& m_clock;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::VirtualClock clock;
  FuzzBackend backend(data, size, clock);

  // A small image: two blocks, the second short.
  std::vector<std::uint8_t> file(28 + 5000, 0x5A);
  const std::uint8_t header[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x13, 0, 0,  // imageSize 5000
                                   0xBE, 0xC3, 0, 0};                        // productId 0xC3BE
  std::copy(std::begin(header), std::end(header), file.begin());
  testing::MemoryImageFile imageFile;
  imageFile.Store("/fuzz/image.dat", file);
  testing::FakeInterfaceSide side;
  UpdateComponents parts(side.PortsFor(backend, imageFile, clock));
  parts.state.m_firmwarePath = "/fuzz/image.dat";
  std::optional<ImageBytes> image = ImageBytes::FromFile(file);
  if (!image) std::abort();
  parts.state.m_image = *image;
  parts.state.m_header = parts.state.m_image.Header();

  std::uint8_t answer[46];
  {
    const HidDevice device = backend.Open("fuzz").device;
    parts.link.SendCommand(device, 0xC3, 0, 0, 0, nullptr, answer, &parts.link.Notices());
    parts.link.GetDevicePid(device);
    parts.link.GetDeviceVersion(device);
    FirmwareImage served(parts.state.m_image);
    FlashCommands(parts.link, served).CompareBlockCrc(device, 4096, 904);
  }
  parts.session.DetectDevice();
  if (backend.openHandles != 0) std::abort();

  // The worker owns the job's device and must close it, and every device of its probes.
  parts.UpdateWorker(UpdateJob{.device = backend.Open("job").device, .image = parts.state.m_image});
  if (backend.openHandles != 0) std::abort();
  return 0;
}
