// The open device as a value: who closes it and when, what moving it leaves behind, and what
// a failed open says.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>

#include "ports/hid_backend.h"

namespace ombrix {
namespace {

// Counts what the backend is asked per handle; paths starting with "fail" do not open.
class CountingBackend final : public HidBackend {
 public:
  std::map<DeviceHandle, int> closes;  // Close calls per handle
  int reads = 0;
  HidError failure{};  // what a failing path is refused with

  std::unique_ptr<InterfaceList> ListInterfaces() override { return nullptr; }

 private:
  DeviceHandle OpenPath(const std::string& path, HidError& error) override {
    if (path.starts_with("fail")) {
      error = failure;
      return kNoDevice;
    }
    return m_next++;
  }
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override {
    vendorId = 0xE7A3;
    productId = static_cast<std::uint16_t>(device);
    return true;
  }
  void Close(DeviceHandle device) override { ++closes[device]; }
  IoStatus Write(DeviceHandle, std::span<const std::uint8_t>, std::chrono::milliseconds,
                 std::unique_ptr<PendingWrite>&) override {
    return IoStatus::Done;
  }
  void DiscardInput(DeviceHandle) override {}
  IoStatus Read(DeviceHandle, std::span<std::uint8_t>, std::chrono::milliseconds) override {
    ++reads;
    return IoStatus::Done;
  }

  DeviceHandle m_next = 1;
};

TEST(HidDevice, EachOpenInterfaceIsClosedOnceByWhoeverHoldsItLast) {
  CountingBackend backend;
  {
    HidDevice first = backend.Open("a").device;  // handle 1
    ASSERT_TRUE(first);
    EXPECT_EQ(first.GetAttributes(), (UsbIds{0xE7A3, 1}));
    HidDevice moved = std::move(first);
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): what a move leaves is the contract
    EXPECT_TRUE(moved);
    EXPECT_TRUE(backend.closes.empty());

    HidDevice second = backend.Open("b").device;  // handle 2
    second = std::move(moved);                    // 2 is closed now, 1 lives on in `second`
    EXPECT_EQ(backend.closes, (std::map<DeviceHandle, int>{{2, 1}}));
    second.Close();
    second.Close();  // empty by now: nothing more
    EXPECT_EQ(backend.closes, (std::map<DeviceHandle, int>{{1, 1}, {2, 1}}));

    const HidDevice third = backend.Open("c").device;  // handle 3, closed as the scope ends
    EXPECT_TRUE(third);
  }
  EXPECT_EQ(backend.closes, (std::map<DeviceHandle, int>{{1, 1}, {2, 1}, {3, 1}}));
}

TEST(HidDevice, AnEmptyDeviceNeverReachesTheBackend) {
  CountingBackend backend;
  HidDevice empty;
  std::array<std::uint8_t, 64> buffer{};
  std::unique_ptr<PendingWrite> pending;
  EXPECT_EQ(empty.Read(buffer, std::chrono::milliseconds{10}), IoStatus::Gone);
  EXPECT_EQ(empty.Write(buffer, std::chrono::milliseconds{10}, pending), IoStatus::Gone);
  EXPECT_FALSE(empty.GetAttributes());
  empty.DiscardInput();
  empty.Close();
  EXPECT_EQ(backend.reads, 0);
  EXPECT_TRUE(backend.closes.empty());
}

TEST(HidDevice, AFailedOpenSaysWhyAndHoldsNothing) {
  CountingBackend backend;
  const struct {
    const char* name;
    HidError told;      // what the backend says
    HidError expected;  // what Open gives
  } cases[] = {
      {"access denied, with the system's words", {HidError::Kind::AccessDenied, 13, "Permission denied"},
       {HidError::Kind::AccessDenied, 13, "Permission denied"}},
      {"not found, the system unasked", {HidError::Kind::NotFound, 0, ""}, {HidError::Kind::NotFound, 0, ""}},
      {"a backend that says nothing still failed", {}, {HidError::Kind::Failed, 0, ""}},
  };
  for (const auto& c : cases) {
    backend.failure = c.told;
    const OpenResult result = backend.Open("fail");
    EXPECT_FALSE(result.Opened()) << c.name;
    EXPECT_EQ(result.error.kind, c.expected.kind) << c.name;
    EXPECT_EQ(result.error.systemCode, c.expected.systemCode) << c.name;
    EXPECT_EQ(result.error.message, c.expected.message) << c.name;
  }
  const OpenResult opened = backend.Open("a");
  EXPECT_TRUE(opened.Opened());
  EXPECT_EQ(opened.error.kind, HidError::Kind::None);
  EXPECT_TRUE(backend.closes.empty());  // nothing that did not open is closed
}

}  // namespace
}  // namespace ombrix
