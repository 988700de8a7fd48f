// The report transfers of the Windows backend against a stand-in device (a named pipe served
// by the test): completed exchanges, timed-out reads, writes still pending, a device that goes
// away. Every test ends with no transfer abandoned and no handle of the backend open.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "device/exchange.h"
#include "device/device_link.h"
#include "device/reports.h"
#include "handle_count.h"
#include "pipe_device.h"
#include "platform/win32/overlapped_transfer.h"
#include "platform/win32/win32_hid_backend.h"
#include "support/fake_ports.h"

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::PipeDevice;
using test::Report;

constexpr std::uint8_t kSentinel = 0xA5;

Report MakeReport(std::uint8_t first, std::uint8_t fill) {
  Report report{};
  report.fill(fill);
  report[0] = first;
  return report;
}

class OverlappedIoTest : public ::testing::Test {
 protected:
  void Connect(DWORD hostBuffer = 4096) {
    m_abandonedBefore = OverlappedTransfer::AbandonedCount();
    m_device = std::make_unique<PipeDevice>(hostBuffer);
    ASSERT_TRUE(m_device->Created());
    OpenResult opened = m_backend.Open(m_device->Path());
    ASSERT_TRUE(opened.Opened()) << "CreateFileW failed with error " << opened.error.systemCode;
    m_host = std::move(opened.device);
    ASSERT_TRUE(m_device->Accept());
  }

  void TearDown() override {
    if (!m_host) return;
    m_host.Close();
    m_device.reset();
    // No transfer was given up, and the backend closed what it opened.
    EXPECT_EQ(OverlappedTransfer::AbandonedCount(), m_abandonedBefore);
    EXPECT_EQ(m_backend.OpenHandleCount(), 0);
  }

  IoStatus Write(const Report& report, std::unique_ptr<PendingWrite>& pending, std::chrono::milliseconds wait = 10ms) {
    return m_host.Write(report, wait, pending);
  }

  Win32HidBackend m_backend;
  std::unique_ptr<PipeDevice> m_device;
  HidDevice m_host;
  unsigned m_abandonedBefore = 0;
};

TEST_F(OverlappedIoTest, ExchangesReportsInOrder) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  const Report request = MakeReport(0x81, 0x11);
  std::jthread device([&] {
    Report received{};
    ASSERT_TRUE(m_device->ReceiveReport(received));
    EXPECT_EQ(received, request);
    // Two answers queue up; the host takes them oldest first.
    EXPECT_TRUE(m_device->SendReport(MakeReport(2, 0x22)));
    EXPECT_TRUE(m_device->SendReport(MakeReport(2, 0x33)));
  });

  std::unique_ptr<PendingWrite> pending;
  EXPECT_EQ(Write(request, pending), IoStatus::Done);
  EXPECT_EQ(pending, nullptr);
  Report answer{};
  EXPECT_EQ(m_host.Read(answer, 3000ms), IoStatus::Done);
  EXPECT_EQ(answer, MakeReport(2, 0x22));
  EXPECT_EQ(m_host.Read(answer, 3000ms), IoStatus::Done);
  EXPECT_EQ(answer, MakeReport(2, 0x33));
  device.join();
}

TEST_F(OverlappedIoTest, TimedOutReadIsCancelledAndNeverWritesTheBufferLater) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Report buffer{};
  buffer.fill(kSentinel);
  EXPECT_EQ(m_host.Read(buffer, 50ms), IoStatus::TimedOut);

  // The device answers after the read gave up: the cancelled read must not take the answer
  // into the caller's buffer, and the answer stays for the next read.
  ASSERT_TRUE(m_device->SendReport(MakeReport(2, 0x44)));
  ::Sleep(100);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == kSentinel; }));
  EXPECT_EQ(m_host.Read(buffer, 3000ms), IoStatus::Done);
  EXPECT_EQ(buffer, MakeReport(2, 0x44));
}

TEST_F(OverlappedIoTest, ShortReportLeavesTheRestOfTheBuffer) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::jthread device([&] { EXPECT_TRUE(m_device->SendReport(MakeReport(2, 0x55))); });
  std::array<std::uint8_t, 80> buffer{};
  buffer.fill(kSentinel);
  EXPECT_EQ(m_host.Read(buffer, 3000ms), IoStatus::Done);
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(buffer[63], 0x55);
  EXPECT_EQ(buffer[64], kSentinel);
  EXPECT_EQ(buffer[79], kSentinel);
  device.join();
}

TEST_F(OverlappedIoTest, PendingWriteOwnsItsReportUntilTheDeviceTakesIt) {
  Connect(0);  // no room: the write waits for the device
  Report request = MakeReport(0x81, 0x66);
  std::unique_ptr<PendingWrite> pending;
  ASSERT_EQ(Write(request, pending), IoStatus::TimedOut);
  ASSERT_NE(pending, nullptr);

  request.fill(0);  // the caller's bytes are free again at once
  Report received{};
  EXPECT_TRUE(m_device->ReceiveReport(received));
  EXPECT_EQ(received, MakeReport(0x81, 0x66));
  pending.reset();  // already ended: nothing to cancel
}

TEST_F(OverlappedIoTest, PendingWriteIsCancelledWhenItsOwnerGoes) {
  ASSERT_NO_FATAL_FAILURE(Connect(0));
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<PendingWrite> pending;
    ASSERT_EQ(Write(MakeReport(0x81, static_cast<std::uint8_t>(i)), pending), IoStatus::TimedOut);
    ASSERT_NE(pending, nullptr);
    pending.reset();  // cancels and awaits the end; TearDown checks none was abandoned
  }
  // The link still works after the cancelled writes.
  std::jthread device([&] {
    Report received{};
    EXPECT_TRUE(m_device->ReceiveReport(received));
    EXPECT_TRUE(m_device->SendReport(MakeReport(2, 0x77)));
  });
  std::unique_ptr<PendingWrite> pending;
  const IoStatus written = Write(MakeReport(0x81, 0x70), pending, 3000ms);
  EXPECT_EQ(written, IoStatus::Done);
  Report answer{};
  EXPECT_EQ(m_host.Read(answer, 3000ms), IoStatus::Done);
  EXPECT_EQ(answer, MakeReport(2, 0x77));
  device.join();
}

// Each transfer has an event of its own; every way a transfer ends must close it.
TEST_F(OverlappedIoTest, TransfersLeaveNoEventBehindHoweverTheyEnd) {
  ASSERT_NO_FATAL_FAILURE(Connect(0));
  constexpr int kRounds = 20;
  const unsigned handlesBefore = test::ProcessHandleCount();
  std::jthread device([&] {
    Report request{};
    for (int i = 0; i < kRounds; ++i) {
      if (!m_device->ReceiveReport(request) || !m_device->SendReport(MakeReport(2, request[1]))) return;
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    std::unique_ptr<PendingWrite> pending;
    const IoStatus written = Write(MakeReport(0x81, static_cast<std::uint8_t>(i)), pending, 3000ms);
    ASSERT_EQ(written, IoStatus::Done);  // taken by the device
    Report answer{};
    ASSERT_EQ(m_host.Read(answer, 3000ms), IoStatus::Done);
    ASSERT_EQ(answer[1], i);
  }
  device.join();
  for (int i = 0; i < kRounds; ++i) {
    Report answer{};
    ASSERT_EQ(m_host.Read(answer, 1ms), IoStatus::TimedOut);  // cancelled
    std::unique_ptr<PendingWrite> pending;
    ASSERT_EQ(Write(MakeReport(0x81, 0), pending, 1ms), IoStatus::TimedOut);
    pending.reset();  // cancelled
  }
  EXPECT_LE(test::ProcessHandleCount(), handlesBefore + test::kSystemHandleSlack);
}

TEST_F(OverlappedIoTest, DeviceGoneDuringARead) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::jthread device([&] {
    ::Sleep(50);
    m_device->Unplug();
  });
  Report buffer{};
  buffer.fill(kSentinel);
  // Ends by the device's departure, not by the 3 s wait.
  EXPECT_EQ(m_host.Read(buffer, 3000ms), IoStatus::Gone);
  device.join();
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == kSentinel; }));

  // A transfer that cannot even start must not pass for one that ended: the event of a new
  // transfer starts out signalled.
  std::unique_ptr<PendingWrite> pending;
  EXPECT_EQ(Write(MakeReport(0x81, 1), pending), IoStatus::Gone);
  EXPECT_EQ(pending, nullptr);
  EXPECT_EQ(m_host.Read(buffer, 3000ms), IoStatus::Gone);
}

TEST_F(OverlappedIoTest, DeviceGoneWhileAWriteIsPending) {
  ASSERT_NO_FATAL_FAILURE(Connect(0));
  std::unique_ptr<PendingWrite> pending;
  ASSERT_EQ(Write(MakeReport(0x81, 2), pending), IoStatus::TimedOut);
  m_device->Unplug();
  pending.reset();  // ends at once, nothing abandoned
  Report buffer{};
  EXPECT_EQ(m_host.Read(buffer, 3000ms), IoStatus::Gone);
}

// The core's exchanges over the real overlapped I/O. The device reads a request only 30 ms
// after it was written, so each write is still pending when the exchange starts its read.
TEST_F(OverlappedIoTest, ExchangesOfTheCoreWithTheirWritesStillPending) {
  ASSERT_NO_FATAL_FAILURE(Connect(0));
  std::jthread device([&] {
    Report request{};
    ::Sleep(30);
    ASSERT_TRUE(m_device->ReceiveReport(request));
    EXPECT_EQ(request[0], 0x81);
    EXPECT_EQ(request[2], 8);  // the product id query
    Report answer{};
    answer[0] = 2;
    answer[4] = 8;                  // echo of the command
    answer[6] = 2;                  // two data bytes
    answer[18] = 0xBE, answer[19] = 0xC3;
    ASSERT_TRUE(m_device->SendReport(answer));

    ::Sleep(30);
    ASSERT_TRUE(m_device->ReceiveReport(request));
    EXPECT_EQ(request, BuildVersionRequest());
    ASSERT_TRUE(m_device->SendReport(Report{2, 0x22, 0x66, 0x00, 0x01, 0x00}));
  });

  testing::RecordingMessages messages;
  testing::RecordingProgress progress;
  testing::RecordingNotices notices(messages, progress);
  DeviceLink link(m_backend, notices);
  EXPECT_EQ(link.GetDevicePid(m_host).productId, 0xC3BE);
  EXPECT_EQ(link.GetDeviceVersion(m_host).version, 0x00010066u);
  EXPECT_TRUE(messages.Shown().empty());
  device.join();
}

// A device that answers without ever taking the request: the exchange returns with its write
// cancelled and ended, and the request never reaches the device afterwards.
TEST_F(OverlappedIoTest, ExchangeCancelsItsWriteBeforeItReturns) {
  ASSERT_NO_FATAL_FAILURE(Connect(0));
  ASSERT_TRUE(m_device->SendReport(Report{2, 0x22, 0x05, 0x00, 0x00, 0x00}));
  EXPECT_EQ(GetDeviceVersion(m_host).version, 5u);
  Report late{};
  EXPECT_FALSE(m_device->ReceiveReport(late, 200));
}

// The stand-in is no HID interface, so the class driver's queue flush fails on it: the failure
// must cost no wait and leave the handle as it was.
TEST_F(OverlappedIoTest, DiscardThatTheDriverRefusesLeavesTheHandleAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(m_device->SendReport(MakeReport(2, 0x66)));
  const auto start = std::chrono::steady_clock::now();
  m_host.DiscardInput();
  HidDevice().DiscardInput();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  Report answer{};
  EXPECT_EQ(m_host.Read(answer, 3000ms), IoStatus::Done);
  EXPECT_EQ(answer, MakeReport(2, 0x66));
}

TEST(Win32BackendHandles, NoDeviceAndWrongPathsAreRefused) {
  Win32HidBackend backend;
  std::unique_ptr<PendingWrite> pending;
  Report report{};
  const HidDevice none;
  EXPECT_EQ(none.Write(report, 10ms, pending), IoStatus::Gone);
  EXPECT_EQ(pending, nullptr);
  EXPECT_EQ(none.Read(report, 10ms), IoStatus::Gone);
  EXPECT_FALSE(none.GetAttributes());

  for (const char* path : {"", "\\\\?\\hid#bad\xff\xfeutf8"}) {
    const OpenResult refused = backend.Open(path);
    EXPECT_FALSE(refused.Opened()) << path;
    EXPECT_EQ(refused.error.kind, HidError::Kind::NotFound) << path;
  }
  // The system's own code and words for a path it was asked about.
  const OpenResult nobody = backend.Open("\\\\.\\pipe\\ombrix-nobody-listens");
  EXPECT_FALSE(nobody.Opened());
  EXPECT_EQ(nobody.error.kind, HidError::Kind::NotFound);
  EXPECT_EQ(nobody.error.systemCode, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(nobody.error.message.empty());
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

TEST(Win32BackendHandles, AttributesOfSomethingThatIsNoHidInterface) {
  Win32HidBackend backend;
  PipeDevice device;
  HidDevice host = backend.Open(device.Path()).device;
  ASSERT_TRUE(host);
  EXPECT_EQ(backend.OpenHandleCount(), 1);
  EXPECT_FALSE(host.GetAttributes());
  host.Close();
  EXPECT_EQ(backend.OpenHandleCount(), 0);
}

}  // namespace
}  // namespace ombrix
