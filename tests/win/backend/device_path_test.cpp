// What the Windows list makes of a SetupAPI device path, and the search over a list of such
// paths: the boot loader's interface is known by "mi_02" exactly as written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "device/device_search.h"
#include "platform/win32/device_path.h"

namespace ombrix {
namespace {

std::string HidPath(const std::string& ids, int instance) {
  return "\\\\?\\hid#" + ids + "#7&1a2b3c4d&0&000" + std::to_string(instance) +
         "#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}

TEST(Win32DevicePath, OnlyTheMarkerInSmallLettersGivesInterfaceTwo) {
  const struct {
    std::string path;
    std::optional<std::uint8_t> interfaceNumber;
  } cases[] = {
      {HidPath("vid_e7a3&pid_c3a7&mi_02", 0), 2},
      {HidPath("vid_e7a3&pid_c3a7&MI_02", 0), std::nullopt},
      {HidPath("vid_e7a3&pid_c3a7&Mi_02", 0), std::nullopt},
      {HidPath("vid_e7a3&pid_c3a7&mi_00", 0), std::nullopt},
      {HidPath("vid_e7a3&pid_c3a7&mi_03", 0), std::nullopt},
      {HidPath("vid_e7a3&pid_c3a7", 0), std::nullopt},  // not a composite device
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const InterfaceDescription described = DescribeDevicePath(c.path);
    EXPECT_EQ(described.path, c.path);
    EXPECT_EQ(described.interfaceNumber, c.interfaceNumber) << c.path;
    // Windows tells neither before the interface is opened.
    EXPECT_EQ(described.ids, std::nullopt) << c.path;
    EXPECT_EQ(described.location, "") << c.path;
  }
}

// A list of SetupAPI paths, described as the Windows list describes them, whose interfaces
// open and tell the ids given; it records what is opened.
class PathBackend final : public HidBackend {
 public:
  void Add(std::string path, UsbIds ids) { m_interfaces.push_back({std::move(path), ids}); }
  std::vector<std::string> opened;

  std::unique_ptr<InterfaceList> ListInterfaces() override { return std::make_unique<List>(m_interfaces); }

 private:
  DeviceHandle OpenPath(const std::string& path, HidError&) override {
    opened.push_back(path);
    for (std::size_t i = 0; i < m_interfaces.size(); ++i)
      if (m_interfaces[i].first == path) return static_cast<DeviceHandle>(i + 1);
    return kNoDevice;
  }
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override {
    const UsbIds ids = m_interfaces.at(static_cast<std::size_t>(device - 1)).second;
    vendorId = ids.vendorId;
    productId = ids.productId;
    return true;
  }
  void Close(DeviceHandle) override {}
  IoStatus Write(DeviceHandle, std::span<const std::uint8_t>, std::chrono::milliseconds,
                 std::unique_ptr<PendingWrite>&) override {
    return IoStatus::Gone;
  }
  IoStatus Read(DeviceHandle, std::span<std::uint8_t>, std::chrono::milliseconds) override { return IoStatus::Gone; }
  void DiscardInput(DeviceHandle) override {}

  using Interfaces = std::vector<std::pair<std::string, UsbIds>>;
  class List final : public InterfaceList {
   public:
    explicit List(const Interfaces& interfaces) : m_interfaces(interfaces) {}
    Entry GetInterface(std::uint32_t index, InterfaceDescription& described) override {
      if (index >= m_interfaces.size()) {
        described = {};
        return Entry::Missing;
      }
      described = DescribeDevicePath(m_interfaces[index].first);
      return Entry::Ok;
    }

   private:
    const Interfaces& m_interfaces;
  };
  Interfaces m_interfaces;
};

TEST(Win32DevicePath, SearchOpensOnlyMarkedInterfacesAndTakesTheFirstWithTheIds) {
  constexpr UsbIds kBoot{0xE7A3, 0xC3A7};
  PathBackend backend;
  backend.Add(HidPath("vid_e7a3&pid_c3a7&MI_02", 0), kBoot);
  backend.Add(HidPath("vid_e7a3&pid_c3a7&mi_00", 1), kBoot);
  backend.Add(HidPath("vid_1209&pid_c3a7&mi_02", 2), UsbIds{0x1209, 0xC3A7});
  backend.Add(HidPath("vid_e7a3&pid_c3a7&mi_02", 3), kBoot);
  backend.Add(HidPath("vid_e7a3&pid_c3a7&mi_02", 4), kBoot);
  const std::optional<FoundDevice> found = FindDevice(backend, kBoot.vendorId, kBoot.productId).found;
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, HidPath("vid_e7a3&pid_c3a7&mi_02", 3));
  // The other vendor's marked interface is opened and its ids read; the capitals and
  // interface 0 never are, and the search ends at the first match.
  EXPECT_EQ(backend.opened, (std::vector<std::string>{HidPath("vid_1209&pid_c3a7&mi_02", 2),
                                                      HidPath("vid_e7a3&pid_c3a7&mi_02", 3)}));
}

}  // namespace
}  // namespace ombrix
