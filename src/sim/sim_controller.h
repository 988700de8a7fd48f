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
// RestartDevice goes out with length 8 and no data, so it is taken with crc 0xFFFF (the CRC of
// no bytes) and no data check; any other crc on it is BadCrc. A write is refused whole
// (NotErased) when any byte it would program is not 0xFF.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/reports.h"
#include "ports/clock.h"

namespace ombrix::sim {

inline constexpr std::uint32_t kSimBlockSize = 4096;
// The version request (81 05 00 21 01 ...) read as a CommandReport carries this command field;
// faults can name it like any other command.
inline constexpr std::uint32_t kVersionRequestCommand = 0x00012100;
// After an accepted RestartDevice the boot loader's answer goes out first; the controller
// drops off the bus this long after the answer arrived, and re-enters it `restartDelay` later
// as a new enumeration (handles of the old one stay dead).
inline constexpr std::chrono::milliseconds kRestartLeaveDelay{50};
// Input reports a HID handle keeps before the oldest is dropped.
inline constexpr std::size_t kHandleQueueLength = 32;

enum class SimStatus : std::uint16_t {
  Ok = 0,
  BadFrame = 1,     // report id or the 0x05 byte wrong, or length over 46
  BadCrc = 2,       // CRC over the data does not match
  BadCommand = 3,   // unknown command code
  BadAddress = 4,   // address out of flash or (erase) not on a block boundary
  NotErased = 5,    // write into flash that is not erased
  Refused = 6,      // refused by an injected fault (FaultKind::Refuse)
  Busy = 7,         // a non-zero word injected by FaultKind::NonZeroWord
};

struct SimConfig {
  std::uint32_t flashSize = 256 * 1024;
  std::uint16_t usbProductId = 0xC3A7;       // the USB id it enumerates with
  std::uint16_t reportedProductId = 0xC3BE;  // what it answers to command 8
  std::uint32_t version = 230;               // version value: version low, beta high
  std::chrono::milliseconds restartDelay{1500};  // off the bus after a restart for this long
  std::chrono::milliseconds answerDelay{0};      // time from a command to its answer
  // Input reports a handle keeps unread before the oldest is dropped (HID keeps 32). Under a
  // virtual clock time does not pass while a thread is merely descheduled, so a test that
  // hammers one controller from two threads may want more room than a real handle has.
  std::size_t handleQueueLength = kHandleQueueLength;
  // Where it is plugged in, as the backend's list reports it for each of its interfaces; the
  // same after every restart. Another controller on the same bus needs another one.
  std::string location = "sim-1";
};

enum class FaultKind {
  NoAnswer,        // the command is taken but not answered
  LateAnswer,      // answered `delay` after the command
  WrongEcho,       // answered with another command code
  NonZeroWord,     // answered with status Busy (non-zero word at offset 2); no effect
  ForeignAnswers,  // `count` answers to other commands arrive before the real one
  StrayAnswer,     // a second copy of the answer arrives `delay` after it: an input report
                   // nobody asked for, waiting for whichever read comes next
  OverlongLength,  // answer length field set to `length`; data bytes after the real ones are 0xEE
  Refuse,          // answered with status Refused; the command has no effect
  CorruptWrite,    // the write is accepted but bit 0 of the piece's first byte lands flipped
  Unplug,          // leaves the bus when this command arrives, unanswered, until Plug()
  WriteStaysPending,  // the host's write of this report is still in flight when its wait ends:
                      // with `delay` 0 it never ends until the host cancels it (the boot
                      // loader never sees it); otherwise it reaches the boot loader `delay`
                      // after the write began, unless cancelled before.
};

// One scripted fault. It applies to reports whose command field matches `command` (any when
// empty; the version request counts as kVersionRequestCommand) and, when the range is narrowed
// from its default, only to erase, write and CRC requests whose address (param2 of erase and
// write, the first data word of the CRC request) lies in [addressFrom, addressTo).
// The first `after` matching reports pass; the next `times` get the fault (-1: all from then on).
// "Taken" commands (NoAnswer, LateAnswer, WrongEcho, ForeignAnswers, StrayAnswer, OverlongLength)
// are carried out as usual; only their answer is bent. Several faults may hit the same report.
// The boot loader works through its commands one at a time, so an answer never arrives before
// the answer to an earlier command: after a late answer, the next ones come no sooner.
struct Fault {
  FaultKind kind = FaultKind::NoAnswer;
  std::optional<std::uint32_t> command{};
  int after = 0;
  int times = 1;
  std::uint32_t addressFrom = 0;
  std::uint32_t addressTo = 0xFFFFFFFF;
  std::chrono::milliseconds delay{0};
  int count = 1;
  std::uint16_t length = 0;
};

// What happens at the next restart (used once; later restarts behave normally again).
struct RestartBehaviour {
  bool comesBack = true;
  std::optional<std::uint32_t> version{};           // default: the version EndUpdate recorded
  std::optional<std::uint16_t> reportedProductId{};  // default: unchanged
};

struct TranscriptEntry {
  enum class Direction { HostToDevice, DeviceToHost } direction;
  Report bytes;
  std::chrono::milliseconds at;
};

class SimController {
 public:
  SimController(Clock& clock, SimConfig config = {});
  ~SimController();
  SimController(const SimController&) = delete;
  SimController& operator=(const SimController&) = delete;

  // --- flash and recorded state
  std::vector<std::uint8_t> Flash() const;
  void SetFlash(std::uint32_t address, const std::vector<std::uint8_t>& bytes);  // test set-up
  std::uint32_t Version() const;            // what the version request answers now
  std::optional<std::uint32_t> EndedSize() const;     // imageSize EndUpdate recorded
  std::optional<std::uint32_t> EndedVersion() const;  // version value EndUpdate recorded
  int EraseCount() const;                   // blocks erased so far
  std::vector<std::uint32_t> ErasedBlocks() const;   // addresses, in order
  int RestartCount() const;                 // RestartDevice commands accepted
  int BeginCount() const;                   // BeginUpdate commands accepted
  std::uint16_t ReportedProductId() const;  // what command 8 answers now
  // The flash as it was each time an EndUpdate reached the boot loader (refused ones too), in
  // order: the update was declared complete over exactly these bytes.
  std::vector<std::vector<std::uint8_t>> FlashAtEachEnd() const;
  const SimConfig& Config() const { return m_config; }

  // --- faults
  void AddFault(const Fault& fault);
  void ClearFaults();  // scripted faults only; what they already did stays done
  void SetRestartBehaviour(const RestartBehaviour& behaviour);

  // --- the bus
  bool Present();            // on the bus now (evaluated against the clock)
  void Unplug();             // leaves the bus now; open handles go dead
  void Plug();               // comes back now (also ends the absence after a restart early)
  std::uint64_t Generation();  // changes each time it re-enters the bus
  std::uint16_t UsbProductId() const;

  // --- the wire, used by SimBackend
  // A handle being opened: false when the controller is off the bus. Otherwise `generation`
  // is the enumeration the handle belongs to, and `cursor` its place in the answer stream (it
  // sees only answers that arrive from now on).
  bool Attach(std::uint64_t& generation, std::size_t& cursor);

  enum class WriteOutcome { Gone, Delivered, Pending };
  // The host writes a report through a handle of `generation`. Gone when the controller is
  // off the bus or the handle is of an earlier enumeration. Pending when a WriteStaysPending
  // fault holds it in flight: `pendingId` names it for CancelWrite, and `arrivesAt` says when
  // it will reach the boot loader (nullopt: never by itself).
  WriteOutcome Deliver(const Report& report, std::uint64_t generation, std::uint64_t& pendingId,
                       std::optional<std::chrono::milliseconds>& arrivesAt);
  // Cancels a write still in flight. True when it was (it then never reaches the boot loader);
  // false when it had already arrived.
  bool CancelWrite(std::uint64_t pendingId);

  enum class ReadOutcome { Answer, Gone, Wait };
  // One look at a reader's queue. Answer: the oldest report that reached this reader and was
  // not handed out yet is in `answer`. Gone: off the bus or an earlier enumeration. Wait:
  // nothing there now; `wakeAt` (at most `deadline`) is when something may change.
  // A reader holds at most handleQueueLength (32) reports, as a HID handle does: older ones are
  // dropped.
  ReadOutcome ReadStep(std::size_t& cursor, std::uint64_t generation, std::chrono::milliseconds deadline,
                       Report& answer, std::chrono::milliseconds& wakeAt);
  // Drops every report that has reached this reader and was not handed out yet (the reader's
  // queue is flushed). Nothing for a reader of an earlier enumeration or while off the bus.
  void DiscardArrived(std::size_t& cursor, std::uint64_t generation);

  // A report from the host through a handle of the current enumeration. Returns false if the
  // controller is not on the bus; `writeStaysPending` tells that a fault holds it in flight.
  bool Receive(const Report& report, bool& writeStaysPending);
  // ReadStep for a reader of the current enumeration: the next answer that has arrived, or
  // nullopt with `dueAt` set to when to look again (at most `deadline`).
  std::optional<Report> NextAnswer(std::size_t& cursor, std::chrono::milliseconds deadline,
                                   std::chrono::milliseconds& dueAt);
  std::size_t AnswerCount() const;  // answers that have arrived at the host so far

  // --- transcript of every report both ways: the host's when written, answers when they arrive
  std::vector<TranscriptEntry> Transcript() const;
  // Only the host's reports, optionally of one command.
  std::vector<Report> Sent(std::optional<std::uint32_t> command = std::nullopt) const;

 private:
  struct Impl;
  // Locks and plays every event the clock has reached; `now` receives the time it used.
  std::unique_lock<std::mutex> Sync(std::chrono::milliseconds* now = nullptr) const;
  mutable std::mutex m_mutex;
  Clock& m_clock;
  const SimConfig m_config;
  std::unique_ptr<Impl> m_impl;  // everything the clock can change; guarded by m_mutex
};

}  // namespace ombrix::sim
