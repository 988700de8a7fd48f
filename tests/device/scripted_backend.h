#pragma once
// A HID backend that answers from a script, for the cases where a test needs the exact bytes
// of single answers or the exact order of writes, reads and cancellations. Everything that a
// simulated boot loader can show is tested against the simulated controller instead.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/reports.h"
#include "ports/hid_backend.h"

namespace ombrix::testing {

// An answer report: report id, status word, echoed command, length and data as given.
inline Report Answer(std::uint16_t echo, const std::vector<std::uint8_t>& data = {},
                     std::optional<std::uint16_t> length = std::nullopt, std::uint16_t word = 0,
                     std::uint8_t reportId = kResponseReportId) {
  Report answer{};
  answer[0] = reportId;
  PutLe16(&answer[2], word);
  PutLe16(&answer[4], echo);
  PutLe16(&answer[6], length.value_or(static_cast<std::uint16_t>(data.size())));
  for (std::size_t i = 0; i < data.size() && i < kMaxReportData; ++i) answer[18 + i] = data[i];
  return answer;
}

class ScriptedBackend final : public HidBackend {
 public:
  struct Reply {
    IoStatus status = IoStatus::Done;
    Report bytes{};
  };

  // Replies to the reads, in order. When none is left: the accepted echo of the last report
  // written when `acceptEverything` is set, else a timeout.
  std::deque<Reply> replies;
  bool acceptEverything = false;
  std::vector<std::uint8_t> acceptedData;  // data of those automatic answers

  void Queue(const Report& answer) { replies.push_back({IoStatus::Done, answer}); }
  void QueueTimeout(int count = 1) {
    for (int i = 0; i < count; ++i) replies.push_back({IoStatus::TimedOut, {}});
  }

  // How writes end.
  IoStatus writeStatus = IoStatus::Done;
  bool writesStayPending = false;  // every write is still in flight when its wait ends

  // What happened, in order: "discard", "write", "read", "cancel".
  std::vector<std::string> events;
  std::vector<Report> written;
  std::vector<std::chrono::milliseconds> writeTimeouts, readTimeouts;
  int pendingAlive = 0;

  std::unique_ptr<InterfaceList> ListInterfaces() override { return nullptr; }

  // The one device, open under any path, over which the script plays.
  HidDevice OpenScripted() { return Open("scripted").device; }

 private:
  DeviceHandle OpenPath(const std::string&, HidError&) override { return 7; }
  bool GetAttributes(DeviceHandle, std::uint16_t&, std::uint16_t&) override { return false; }
  void Close(DeviceHandle) override {}

  IoStatus Write(DeviceHandle, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override {
    events.push_back("write");
    Report copy{};
    std::copy(report.begin(), report.end(), copy.begin());
    written.push_back(copy);
    writeTimeouts.push_back(timeout);
    if (writesStayPending) {
      pending = std::make_unique<Held>(*this);
      return IoStatus::TimedOut;
    }
    return writeStatus;
  }

  // The replies are what arrives after each write; nothing waits beforehand.
  void DiscardInput(DeviceHandle) override { events.push_back("discard"); }

  IoStatus Read(DeviceHandle, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    events.push_back("read");
    readTimeouts.push_back(timeout);
    Reply reply;
    if (!replies.empty()) {
      reply = replies.front();
      replies.pop_front();
    } else if (acceptEverything && !written.empty()) {
      reply.bytes = Answer(GetLe16(&written.back()[2]), acceptedData);
    } else {
      reply.status = IoStatus::TimedOut;
    }
    if (reply.status == IoStatus::Done) std::copy_n(reply.bytes.begin(), buffer.size(), buffer.begin());
    return reply.status;
  }


 public:
  // The reports written with this command code.
  std::vector<Report> Sent(std::uint32_t command) const {
    std::vector<Report> sent;
    for (const auto& report : written)
      if (GetLe32(&report[2]) == command) sent.push_back(report);
    return sent;
  }

 private:
  class Held final : public PendingWrite {
   public:
    explicit Held(ScriptedBackend& backend) : m_backend(backend) { ++m_backend.pendingAlive; }
    ~Held() override {
      m_backend.events.push_back("cancel");
      --m_backend.pendingAlive;
    }

   private:
    ScriptedBackend& m_backend;
  };
};

}  // namespace ombrix::testing
