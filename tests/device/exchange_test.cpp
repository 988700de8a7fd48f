// The request/answer exchange and the two identification queries, with answers scripted one by
// one: tries, resends and their bound, the waits, what is copied, and pending writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/scripted_fixture.h"

namespace ombrix {
namespace {

using testing::Answer;
using namespace std::chrono_literals;

constexpr std::uint32_t kCommand = 0xC1;

class ExchangeTest : public testing::ScriptedDeviceTest {
 protected:
  bool Send(std::uint8_t* answer = nullptr) {
    return device.link.SendCommand(kDevice, kCommand, 0, 0, 0, nullptr, answer, &device.link.Notices()).Answered();
  }
  void ExpectAllWritesIdentical() const {
    for (const auto& report : backend.written) EXPECT_EQ(report, backend.written.front());
  }
};

TEST_F(ExchangeTest, NoDeviceSendsNothing) {
  EXPECT_FALSE(
      device.link.SendCommand(HidDevice{}, kCommand, 0, 0, 0, nullptr, nullptr, &device.link.Notices()).Answered());
  EXPECT_EQ(device.link.GetDeviceVersion(HidDevice{}).version, 0U);
  EXPECT_TRUE(backend.events.empty());
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ExchangeTest, ThreeReadsWithoutAnswerUseUpTheTries) {
  for (IoStatus status : {IoStatus::TimedOut, IoStatus::Gone}) {
    backend.written.clear();
    backend.readTimeouts.clear();
    for (int i = 0; i < 3; ++i) backend.replies.push_back({status, {}});
    backend.Queue(Answer(kCommand));  // never reached
    EXPECT_FALSE(Send());
    EXPECT_EQ(backend.written.size(), 3U);
    EXPECT_EQ(backend.readTimeouts.size(), 3U);
    ExpectAllWritesIdentical();
    backend.replies.clear();
  }
  for (auto timeout : backend.writeTimeouts) EXPECT_EQ(timeout, 10ms);
  for (auto timeout : backend.readTimeouts) EXPECT_EQ(timeout, 3000ms);
}

TEST_F(ExchangeTest, WriteResultDecidesNothing) {
  for (IoStatus status : {IoStatus::TimedOut, IoStatus::Gone}) {
    backend.writeStatus = status;
    backend.Queue(Answer(kCommand));
    EXPECT_TRUE(Send());
  }
}

TEST_F(ExchangeTest, RefusalIsWrittenAgainAndAForeignReportPassedOverWithoutUsingATry) {
  struct Case {
    const char* name;
    Report answer;
    bool refusal;
  };
  const Case cases[] = {
      {"non-zero word at offset 2", Answer(kCommand, {}, {}, 0x0006), true},
      {"another command's echo", Answer(8), false},
      {"wrong report id", Answer(kCommand, {}, {}, 0, 0x01), false},
  };
  for (const auto& c : cases) {
    backend.written.clear();
    // Two timeouts and a discarded answer: had the discard cost a try, the last answer would
    // never be read.
    backend.QueueTimeout();
    backend.Queue(c.answer);
    backend.QueueTimeout();
    backend.Queue(Answer(kCommand));
    EXPECT_TRUE(Send()) << c.name;
    // A refusal is answered by writing the request again; a report that is not this request's
    // answer is passed over, since that answer is still to come.
    EXPECT_EQ(backend.written.size(), c.refusal ? 4U : 3U) << c.name;
    ExpectAllWritesIdentical();
  }
}

TEST_F(ExchangeTest, ResendsAreBoundedPerExchange) {
  // A peer that only ever sends foreign answers: the report once, 16 of them passed over and
  // the next one read, then false.
  for (int i = 0; i < 100; ++i) backend.Queue(Answer(8));
  EXPECT_FALSE(Send());
  EXPECT_EQ(backend.written.size(), 1U);
  EXPECT_EQ(backend.replies.size(), 100U - (1 + kMaxResends));
  ExpectAllWritesIdentical();

  // Sixteen resends are still allowed, and the count does not carry over to the next exchange.
  for (int round = 0; round < 2; ++round) {
    backend.replies.clear();
    for (int i = 0; i < kMaxResends; ++i) backend.Queue(Answer(8));
    backend.Queue(Answer(kCommand));
    EXPECT_TRUE(Send()) << round;
  }
}

// What the exchange returns says how it ended: the caller reads it instead of guessing.
TEST_F(ExchangeTest, ResultTellsHowTheExchangeEndedWithItsTriesAndStatus) {
  const Report refusal = Answer(kCommand, {}, {}, 0x0006);
  const Report foreign = Answer(8);
  struct Case {
    const char* name;
    std::vector<testing::ScriptedBackend::Reply> replies;
    ExchangeEnd kind;
    int tries;
    std::uint16_t status;
  };
  const auto repeated = [](const Report& answer, int count) {
    return std::vector<testing::ScriptedBackend::Reply>(count, {IoStatus::Done, answer});
  };
  const testing::ScriptedBackend::Reply timeout{IoStatus::TimedOut, {}};
  const testing::ScriptedBackend::Reply gone{IoStatus::Gone, {}};
  const Case cases[] = {
      {"answered at once", {{IoStatus::Done, Answer(kCommand)}}, ExchangeEnd::Answered, 1, 0},
      {"answered at the third try", {timeout, timeout, {IoStatus::Done, Answer(kCommand)}}, ExchangeEnd::Answered, 3, 0},
      {"three reads without a report", {timeout, timeout, timeout}, ExchangeEnd::NoAnswer, 3, 0},
      {"gone", {gone, gone, gone}, ExchangeEnd::Gone, 3, 0},
      {"timed out, then gone", {timeout, timeout, gone}, ExchangeEnd::Gone, 3, 0},
      {"refused until the resends ran out", repeated(refusal, 1 + kMaxResends), ExchangeEnd::Refused, 1, 6},
      {"foreign answers until the resends ran out", repeated(foreign, 1 + kMaxResends), ExchangeEnd::WrongCode, 1,
       0},
  };
  for (const auto& c : cases) {
    backend.replies.assign(c.replies.begin(), c.replies.end());
    const ExchangeResult result =
        device.link.SendCommand(kDevice, kCommand, 0, 0, 0, nullptr, nullptr, &device.link.Notices());
    EXPECT_EQ(result.kind, c.kind) << c.name;
    EXPECT_EQ(result.tries, c.tries) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
  }
  const ExchangeResult none =
      device.link.SendCommand(HidDevice{}, kCommand, 0, 0, 0, nullptr, nullptr, &device.link.Notices());
  EXPECT_EQ(none.kind, ExchangeEnd::Gone);
  EXPECT_EQ(none.tries, 0);
}

TEST_F(ExchangeTest, WaitingInputIsDiscardedOnceBeforeTheFirstWriteOfEachExchange) {
  // A try that timed out and a report passed over: neither the further try nor the read after
  // it may throw away what waits by then, which can be the answer to this very request.
  backend.QueueTimeout();
  backend.Queue(Answer(8));
  backend.Queue(Answer(kCommand));
  EXPECT_TRUE(Send());
  const std::vector<std::string> exchange{"discard", "write", "read", "write", "read", "read"};
  EXPECT_EQ(backend.events, exchange);

  backend.events.clear();
  backend.QueueTimeout(4);
  EXPECT_EQ(device.link.GetDeviceVersion(kDevice).version, 0U);
  EXPECT_EQ(std::count(backend.events.begin(), backend.events.end(), "discard"), 1);
  EXPECT_EQ(backend.events.front(), "discard");
}

TEST_F(ExchangeTest, AnswerDataReachesTheDestinationUpTo46Bytes) {
  std::vector<std::uint8_t> data(46);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
  struct Case {
    std::uint16_t length;
    std::size_t copied;
  };
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{60, 46}}) {
    backend.Queue(Answer(kCommand, data, c.length));
    std::array<std::uint8_t, 64> destination;
    destination.fill(0x5A);
    EXPECT_TRUE(Send(destination.data())) << c.length;
    for (std::size_t i = 0; i < destination.size(); ++i)
      EXPECT_EQ(destination[i], i < c.copied ? data[i] : 0x5A) << "length " << c.length << " byte " << i;
  }
  // No destination: the answer is still accepted.
  backend.Queue(Answer(kCommand, data));
  EXPECT_TRUE(Send());
}

TEST_F(ExchangeTest, WritesStillPendingAreCancelledAfterTheReadsAndBeforeReturn) {
  backend.writesStayPending = true;
  backend.QueueTimeout();
  backend.Queue(Answer(kCommand));
  EXPECT_TRUE(Send());
  // The write is not cancelled by WriteReport: its answer is read while it is in flight.
  const std::vector<std::string> expected{"discard", "write", "read", "write", "read", "cancel", "cancel"};
  EXPECT_EQ(backend.events, expected);
  EXPECT_EQ(backend.pendingAlive, 0);

  backend.events.clear();
  EXPECT_FALSE(Send());  // three timeouts
  EXPECT_EQ(backend.pendingAlive, 0);
  EXPECT_EQ(std::count(backend.events.begin(), backend.events.end(), "cancel"), 3);

  backend.events.clear();
  EXPECT_EQ(device.link.GetDeviceVersion(kDevice).version, 0U);
  EXPECT_EQ(backend.pendingAlive, 0);
  EXPECT_EQ(std::count(backend.events.begin(), backend.events.end(), "cancel"), 5);
  EXPECT_EQ(backend.events.back(), "cancel");
}

TEST_F(ExchangeTest, GetDevicePidReadsTwoLittleEndianBytesMissingOnesCountingZero) {
  struct Case {
    const char* name;
    Report answer;
    std::uint16_t pid;
  };
  const Case cases[] = {
      {"two bytes", Answer(8, {0xBE, 0xC3}), 0xC3BE},
      {"more than two", Answer(8, {0xB2, 0xC3, 0x77}), 0xC3B2},
      // The report holds C3 in data byte 1, but the answer says it carries one byte only.
      {"one byte", Answer(8, {0xBE, 0xC3}, 1), 0x00BE},
      {"no bytes", Answer(8, {0xBE, 0xC3}, 0), 0},
  };
  for (const auto& c : cases) {
    backend.Queue(c.answer);
    EXPECT_EQ(device.link.GetDevicePid(kDevice).productId, c.pid) << c.name;
  }
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ExchangeTest, GetDevicePidOnASilentDeviceShowsCrcErrorOnce) {
  EXPECT_EQ(device.link.GetDevicePid(kDevice).productId, 0);
  EXPECT_EQ(backend.Sent(8).size(), 3U);
  const auto shown = messages.Shown();
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].text, "crc error");
  EXPECT_EQ(shown[0].caption, std::nullopt);
  EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);
  const std::vector<CommandFailure> failures = notices.Failures();
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].command, FailedCommand::ProductIdQuery);
  EXPECT_EQ(failures[0].exchange.kind, ExchangeEnd::NoAnswer);
}

Report VersionAnswer(std::vector<std::uint8_t> bytes) {
  Report answer{};
  std::copy(bytes.begin(), bytes.end(), answer.begin());
  return answer;
}

TEST_F(ExchangeTest, GetDeviceVersionParsesItsOwnAnswer) {
  struct Case {
    const char* name;
    Report answer;
    std::uint32_t version;
  };
  const Case cases[] = {
      {"release 1.02", VersionAnswer({0x02, 0x22, 0x66, 0x00, 0x00, 0x00, 0xFF}), 0x66},
      {"1.02 beta 1", VersionAnswer({0x02, 0x22, 0x66, 0x00, 0x01, 0x00}), 0x00010066},
      {"all four bytes", VersionAnswer({0x02, 0x22, 0x78, 0x56, 0x34, 0x12}), 0x12345678},
  };
  for (const auto& c : cases) {
    backend.Queue(c.answer);
    EXPECT_EQ(device.link.GetDeviceVersion(kDevice).version, c.version) << c.name;
  }
}

TEST_F(ExchangeTest, GetDeviceVersionHasFiveTriesWhateverGoesWrong) {
  // Four tries fail in four ways; the fifth answers.
  backend.Queue(VersionAnswer({0x02, 0x21, 0x66}));  // wrong marker
  backend.QueueTimeout();
  backend.Queue(VersionAnswer({0x03, 0x22, 0x66}));  // wrong report id
  backend.replies.push_back({IoStatus::Gone, {}});
  backend.Queue(VersionAnswer({0x02, 0x22, 0x66}));
  EXPECT_EQ(device.link.GetDeviceVersion(kDevice).version, 0x66U);
  EXPECT_EQ(backend.written.size(), 5U);

  backend.written.clear();
  EXPECT_EQ(device.link.GetDeviceVersion(kDevice).version, 0U);  // silent
  EXPECT_EQ(backend.written.size(), 5U);
  for (const auto& report : backend.written) EXPECT_EQ(report, BuildVersionRequest());
  EXPECT_TRUE(messages.Shown().empty());
}

}  // namespace
}  // namespace ombrix
