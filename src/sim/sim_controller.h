#pragma once
// A simulated boot loader, faithful enough to build and test the whole product without
// hardware: flash that erases to 0xFF in 4096-byte blocks and can only be programmed where it
// is erased, the six programming commands, the product id and version queries, the CRC answer
// computed over its own flash, restart with leaving and re-entering the bus, and fault
// injection. Thread-safe: the worker and a detection may talk to it at the same time.
//
// How it answers a report it cannot accept (wrong report id, byte 1 not 0x05, length over 46,
// data CRC wrong, unknown command, erase address not block-aligned, write into unerased flash
// or past the end): like the boot loader, with an answer whose status word (offset 2) is not
// 0 — see SimStatus — which the host discards and answers with the same report again.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "device/reports.h"
#include "ports/clock.h"

namespace ombrix::sim {

inline constexpr std::uint32_t kSimBlockSize = 4096;
// The version request (81 05 00 21 01 ...) read as a CommandReport carries this command field;
// faults can name it like any other command.
inline constexpr std::uint32_t kVersionRequestCommand = 0x00012100;

enum class SimStatus : std::uint16_t {
  Ok = 0,
  BadFrame = 1,     // report id or the 0x05 byte wrong, or length over 46
  BadCrc = 2,       // CRC over the data does not match
  BadCommand = 3,   // unknown command code
  BadAddress = 4,   // address out of flash or (erase) not on a block boundary
  NotErased = 5,    // write into flash that is not erased
  Refused = 6,      // refused by an injected fault
};

struct SimConfig {
  std::uint32_t flashSize = 256 * 1024;
  std::uint16_t usbProductId = 0xC3A7;       // the USB id it enumerates with
  std::uint16_t reportedProductId = 0xC3BE;  // what it answers to command 8
  std::uint32_t version = 230;               // version value: version low, beta high
  std::chrono::milliseconds restartDelay{1500};  // off the bus after a restart for this long
  std::chrono::milliseconds answerDelay{0};      // time from a command to its answer
};

enum class FaultKind {
  NoAnswer,        // the command is taken but not answered
  LateAnswer,      // answered `delay` after the command
  WrongEcho,       // answered with another command code
  NonZeroWord,     // answered with a non-zero word at offset 2
  ForeignAnswers,  // `count` answers to other commands arrive before the real one
  OverlongLength,  // answer length field set to `length` (data past 46 bytes filled with 0xEE)
  Refuse,          // answered with status Refused; the command has no effect
  CorruptWrite,    // the write is accepted but one bit of the piece lands flipped in flash
  Unplug,          // leaves the bus when this command arrives, unanswered
  WriteStaysPending,  // the host's write of this report does not end within its wait
};

// One scripted fault. It applies to reports whose command field matches `command` (any when
// empty) and, for erase and write, whose address (param2) lies in [addressFrom, addressTo).
// The first `after` matching reports pass; the next `times` get the fault (-1: all from then on).
struct Fault {
  FaultKind kind = FaultKind::NoAnswer;
  std::optional<std::uint32_t> command;
  int after = 0;
  int times = 1;
  std::uint32_t addressFrom = 0;
  std::uint32_t addressTo = 0xFFFFFFFF;
  std::chrono::milliseconds delay{0};
  int count = 1;
  std::uint16_t length = 0;
};

// What happens at the next restart.
struct RestartBehaviour {
  bool comesBack = true;
  std::optional<std::uint32_t> version;            // default: the version EndUpdate recorded
  std::optional<std::uint16_t> reportedProductId;  // default: unchanged
};

struct TranscriptEntry {
  enum class Direction { HostToDevice, DeviceToHost } direction;
  Report bytes;
  std::chrono::milliseconds at;
};

class SimController {
 public:
  SimController(Clock& clock, SimConfig config = {});

  // --- flash and recorded state
  std::vector<std::uint8_t> Flash() const;
  void SetFlash(std::uint32_t address, const std::vector<std::uint8_t>& bytes);  // test set-up
  std::uint32_t Version() const;            // what the version request answers now
  std::optional<std::uint32_t> EndedSize() const;     // imageSize EndUpdate recorded
  std::optional<std::uint32_t> EndedVersion() const;  // version value EndUpdate recorded
  int EraseCount() const;                   // blocks erased so far
  std::vector<std::uint32_t> ErasedBlocks() const;   // addresses, in order
  int RestartCount() const;

  // --- faults
  void AddFault(const Fault& fault);
  void SetRestartBehaviour(const RestartBehaviour& behaviour);

  // --- the bus
  bool Present();            // on the bus now (evaluated against the clock)
  void Unplug();             // leaves the bus now; open handles go dead
  void Plug();               // comes back now
  std::uint64_t Generation();  // changes each time it re-enters the bus
  std::uint16_t UsbProductId() const;

  // --- the wire, used by SimBackend
  // A report from the host. Returns false if the controller is not on the bus.
  bool Receive(const Report& report, bool& writeStaysPending);
  // The next answer for one reader, if one is due by `deadline`. `cursor` is the reader's
  // position in the answer stream: every open handle sees every answer, as HID input reports
  // reach all handles of an interface.
  std::optional<Report> NextAnswer(std::size_t& cursor, std::chrono::milliseconds deadline,
                                   std::chrono::milliseconds& dueAt);
  std::size_t AnswerCount() const;

  // --- transcript of every report both ways
  std::vector<TranscriptEntry> Transcript() const;
  // Only the host's reports, optionally of one command.
  std::vector<Report> Sent(std::optional<std::uint32_t> command = std::nullopt) const;

 private:
  struct Impl;
  // (members defined by the implementation)
  mutable std::mutex m_mutex;
  Clock& m_clock;
  SimConfig m_config;
  std::vector<std::uint8_t> m_flash;
  std::vector<Fault> m_faults;
  std::vector<int> m_faultSeen;
  RestartBehaviour m_restart;
  std::optional<std::uint32_t> m_endedSize, m_endedVersion;
  std::uint32_t m_version;
  std::uint16_t m_reportedPid;
  std::vector<std::uint32_t> m_erased;
  int m_restarts = 0;
  bool m_plugged = true;
  std::optional<std::chrono::milliseconds> m_backAt;  // set while off the bus after a restart
  std::uint64_t m_generation = 1;
  struct Answer { Report bytes; std::chrono::milliseconds due; };
  std::vector<Answer> m_answers;
  std::vector<TranscriptEntry> m_transcript;
};

}  // namespace ombrix::sim
