// The simulated controller: reports taken in, answers delivered on time, restarts and faults played.
#include "sim/sim_controller.h"

#include <algorithm>

#include "sim/sim_boot_loader.h"
#include "sim/sim_faults.h"

namespace ombrix::sim {

using std::chrono::milliseconds;

namespace {

constexpr std::uint8_t kAnswerMarker = 0x05;
constexpr std::uint8_t kOverlongFill = 0xEE;

// Builds one of two layouts in a zeroed report. The version form has only a marker and data from
// byte 2, so it returns before the status, echo and length fields, and an overlong length has no
// effect on it.
Report BuildAnswer(const CommandResult& result, bool wrongEcho, std::optional<std::uint16_t> overlong) {
  Report answer{};
  answer[response_report::reportId] = kResponseReportId;
  if (result.versionAnswer) {
    answer[1] = wrongEcho ? kVersionAnswerMarker + 1 : kVersionAnswerMarker;
    std::copy(result.data.begin(), result.data.end(), answer.begin() + 2);
    return answer;
  }
  answer[1] = kAnswerMarker;
  PutLe16(&answer[response_report::zeroWord], static_cast<std::uint16_t>(result.status));
  // A wrong echo is the right one plus 1: command 3 is answered as 4. The cast wraps 0xFFFF to 0.
  PutLe16(&answer[response_report::command], static_cast<std::uint16_t>(result.echo + (wrongEcho ? 1 : 0)));
  PutLe16(&answer[response_report::length], static_cast<std::uint16_t>(result.data.size()));
  std::copy(result.data.begin(), result.data.end(), answer.begin() + response_report::data);
  // Overwrites the true length just stored while the data stays as it was. With 2 real bytes,
  // everything from the third data byte to the report's end becomes 0xEE.
  if (overlong) {
    PutLe16(&answer[response_report::length], *overlong);
    std::fill(answer.begin() + static_cast<std::ptrdiff_t>(response_report::data + result.data.size()), answer.end(),
              kOverlongFill);
  }
  return answer;
}

// An accepted answer to some other command, as a second reader's exchange would cause.
Report ForeignAnswer(std::uint16_t ownEcho, std::uint16_t productId) {
  CommandResult foreign;
  // The echo has to differ from the host's own command: after command 8 the foreign answer claims
  // 0xC1, after any other it claims 8.
  foreign.echo = ownEcho == sim_command::getDevicePid ? sim_command::beginUpdate : sim_command::getDevicePid;
  foreign.data.resize(2);
  PutLe16(foreign.data.data(), productId);
  return BuildAnswer(foreign, false, std::nullopt);
}

}  // namespace

// The state behind the public methods. Nothing in here locks: SimController calls in while holding
// the lock from Sync, which has already played the due events through Advance.
struct SimController::Impl {
  explicit Impl(const SimConfig& config_) : config(config_), loader(config_) {}

  // Refers to the controller's m_config, which is declared before m_impl and so outlives this
  // object.
  const SimConfig& config;
  SimBootLoader loader;
  FaultScript faults;
  RestartBehaviour nextRestart;                 // applies to the next accepted restart
  std::optional<RestartBehaviour> restarting;   // the restart under way, until it is back
  int restarts = 0;

  bool plugged = true;
  std::optional<milliseconds> leaveAt;  // a restart's drop off the bus
  std::optional<milliseconds> backAt;   // its return
  std::uint64_t generation = 1;

  struct OnTheWay {
    Report bytes;
    milliseconds due;
  };
  std::vector<OnTheWay> onTheWay;  // answers sent, not yet arrived; in sending order
  milliseconds lastAnswerDue{0};   // when the latest answer sent arrives; none goes before it
  // Grows only, even across Leave, because readers keep their place in it as an index.
  std::vector<Report> arrived;     // every answer that arrived, in arrival order

  struct InFlight {
    std::uint64_t id;
    Report bytes;
    // Empty for a write that stays held until it is cancelled or the controller leaves.
    std::optional<milliseconds> arrivesAt;
  };
  std::vector<InFlight> inFlight;  // host writes a fault holds in flight
  std::uint64_t nextWriteId = 1;

  std::vector<TranscriptEntry> transcript;
  std::vector<std::vector<std::uint8_t>> flashAtEachEnd;

  // Plays every event due by `now` in time order: answers arriving, held writes reaching the
  // boot loader, a restart's leaving and return. At equal times answers go first, so the
  // answer to RestartDevice is delivered before the controller drops off the bus.
  void Advance(milliseconds now) {
    // The earliest event is looked up afresh each round, since playing one can create another.
    // With default delays, a restart taken at 0 is answered at 0, leaves at 50 and is back at
    // 1550; a clock that jumps to 2000 plays all three in one call.
    for (;;) {
      // Strays can be due after answers sent later, so the list is not sorted by time. Among equal
      // times min_element picks the first, which keeps sending order.
      auto answer = std::min_element(onTheWay.begin(), onTheWay.end(),
                                     [](const OnTheWay& a, const OnTheWay& b) { return a.due < b.due; });
      auto write = std::min_element(inFlight.begin(), inFlight.end(), [](const InFlight& a, const InFlight& b) {
        return a.arrivesAt.value_or(milliseconds::max()) < b.arrivesAt.value_or(milliseconds::max());
      });
      const milliseconds answerAt = answer != onTheWay.end() ? answer->due : milliseconds::max();
      const milliseconds writeAt =
          write != inFlight.end() ? write->arrivesAt.value_or(milliseconds::max()) : milliseconds::max();
      const milliseconds leave = leaveAt.value_or(milliseconds::max());
      const milliseconds back = backAt.value_or(milliseconds::max());
      const milliseconds first = std::min({answerAt, writeAt, leave, back});
      // An event due exactly now is still played. With nothing scheduled, all four times are the
      // maximum and the loop ends here.
      if (first > now) return;
      if (answerAt == first) {
        // Stamped with the due time rather than now, so the transcript does not depend on when
        // somebody looked.
        transcript.push_back({TranscriptEntry::Direction::DeviceToHost, answer->bytes, answer->due});
        arrived.push_back(answer->bytes);
        onTheWay.erase(answer);
      } else if (writeAt == first) {
        // Copied out first: erase invalidates the iterator, and Take may clear inFlight
        // altogether.
        const Report bytes = write->bytes;
        inFlight.erase(write);
        // Taken at its own arrival time, so the answer delay counts from there even if the clock
        // is already further on.
        Take(bytes, writeAt);
      } else if (leave == first) {
        Leave();
        // Has to follow Leave, which resets backAt. When comesBack is false no return is
        // scheduled, and restarting stays set until Plug completes it.
        if (restarting && restarting->comesBack) backAt = leave + config.restartDelay;
      } else {
        ComeBack();
      }
    }
  }

  // The boot loader takes one report at `at`.
  void Take(const Report& report, milliseconds at) {
    const std::vector<Fault> firing = faults.Fire(report, FaultScript::Stage::Receive);
    const auto has = [&firing](FaultKind kind) {
      return std::any_of(firing.begin(), firing.end(), [kind](const Fault& f) { return f.kind == kind; });
    };
    // Handled before Execute, so the command has no effect and no answer. Clearing restarting
    // makes a later Plug a plain return that keeps the version and product id.
    if (has(FaultKind::Unplug)) {
      Leave();
      restarting.reset();
      return;
    }
    if (GetLe32(&report[command_report::command]) == sim_command::endUpdate)
      flashAtEachEnd.push_back(loader.flash.Bytes());
    // When several of these fire on one report, Refuse wins over Busy, and Busy over CorruptWrite.
    const Tamper tamper = has(FaultKind::Refuse)         ? Tamper::Refuse
                          : has(FaultKind::NonZeroWord)  ? Tamper::Busy
                          : has(FaultKind::CorruptWrite) ? Tamper::CorruptWrite
                                                         : Tamper::None;
    const CommandResult result = loader.Execute(report, tamper);

    // Not before the previous answer: if a command at 100 is answered late at 600, one taken at
    // 200 with no delay is also due at 600.
    milliseconds due = std::max(at + config.answerDelay, lastAnswerDue);
    int foreign = 0;
    std::optional<std::uint16_t> overlong;
    std::optional<milliseconds> strayAfter;
    for (const Fault& fault : firing) {
      // Several late faults do not add up; the longest delay counts.
      if (fault.kind == FaultKind::LateAnswer) due = std::max(due, at + config.answerDelay + fault.delay);
      if (fault.kind == FaultKind::ForeignAnswers) foreign += fault.count;
      if (fault.kind == FaultKind::OverlongLength) overlong = fault.length;
      // value_or lets the first stray fault compare with its own delay; after that the largest
      // wins.
      if (fault.kind == FaultKind::StrayAnswer) strayAfter = std::max(strayAfter.value_or(fault.delay), fault.delay);
    }
    // Same due time as the real answer but queued ahead of it, so these arrive first. They go out
    // even when NoAnswer suppresses the real one.
    for (int i = 0; i < foreign; ++i) onTheWay.push_back({ForeignAnswer(result.echo, loader.reportedProductId), due});
    if (!has(FaultKind::NoAnswer)) {
      const Report answer = BuildAnswer(result, has(FaultKind::WrongEcho), overlong);
      onTheWay.push_back({answer, due});
      // Set from the real answer, not from the stray copy, so a stray does not hold back the
      // answers to later commands.
      lastAnswerDue = due;
      if (strayAfter) onTheWay.push_back({answer, due + *strayAfter});
    }

    if (result.restart) {
      ++restarts;
      // Moved out of nextRestart, so the scripted behaviour serves this restart only and the
      // following one gets the defaults.
      restarting = nextRestart;
      nextRestart = RestartBehaviour{};
      // Counted from due even when NoAnswer dropped the answer: the restart itself was accepted.
      leaveAt = due + kRestartLeaveDelay;
    }
  }

  // Off the bus: whatever was on its way is lost with the connection.
  void Leave() {
    plugged = false;
    onTheWay.clear();
    // Otherwise the first command after the return could be held back by an answer that was lost.
    lastAnswerDue = milliseconds{0};
    inFlight.clear();
    leaveAt.reset();
    // Cancels a scheduled return too, so a controller unplugged during a restart stays away until
    // Plug. restarting is left alone, and that Plug still completes the restart.
    backAt.reset();
  }

  // Back on the bus as a new enumeration; after a restart, running what was just programmed.
  void ComeBack() {
    plugged = true;
    // Handles carry the generation they were opened with, so this is what turns the old ones into
    // Gone.
    ++generation;
    backAt.reset();
    // A plain replug skips this and keeps the old version, even if EndUpdate has recorded a new
    // one. After a restart the scripted version comes first, then the recorded one; with neither,
    // the version stays.
    if (restarting) {
      if (restarting->version)
        loader.version = *restarting->version;
      else if (loader.endedVersion)
        loader.version = *loader.endedVersion;
      if (restarting->reportedProductId) loader.reportedProductId = *restarting->reportedProductId;
      restarting.reset();
    }
  }

  // Earliest scheduled event, capped at limit. A held write with no arrival time is passed over,
  // as only a cancel or a departure ends it.
  milliseconds NextEvent(milliseconds limit) const {
    milliseconds next = limit;
    for (const OnTheWay& answer : onTheWay) next = std::min(next, answer.due);
    for (const InFlight& write : inFlight)
      if (write.arrivesAt) next = std::min(next, *write.arrivesAt);
    if (leaveAt) next = std::min(next, *leaveAt);
    if (backAt) next = std::min(next, *backAt);
    return next;
  }
};

SimController::SimController(Clock& clock, SimConfig config)
    : m_clock(clock), m_config(config), m_impl(std::make_unique<Impl>(m_config)) {}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
SimController::~SimController() = default;

// The clock is read after locking, so threads play events in the order they get the lock. The
// caller has to keep the returned lock in a variable; discarding it would unlock at once. Since
// this runs first in the getters as well, even a const query can move the simulation forward.
std::unique_lock<std::mutex> SimController::Sync(milliseconds* now) const {
  std::unique_lock lock(m_mutex);
  const milliseconds at = m_clock.Now();
  m_impl->Advance(at);
  if (now) *now = at;
  return lock;
}

std::vector<std::uint8_t> SimController::Flash() const {
  const auto lock = Sync();
  return m_impl->loader.flash.Bytes();
}

void SimController::SetFlash(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  const auto lock = Sync();
  m_impl->loader.flash.Set(address, bytes);
}

std::uint32_t SimController::Version() const {
  const auto lock = Sync();
  return m_impl->loader.version;
}

std::optional<std::uint32_t> SimController::EndedSize() const {
  const auto lock = Sync();
  return m_impl->loader.endedSize;
}

std::optional<std::uint32_t> SimController::EndedVersion() const {
  const auto lock = Sync();
  return m_impl->loader.endedVersion;
}

int SimController::EraseCount() const {
  const auto lock = Sync();
  return static_cast<int>(m_impl->loader.erasedBlocks.size());
}

std::vector<std::uint32_t> SimController::ErasedBlocks() const {
  const auto lock = Sync();
  return m_impl->loader.erasedBlocks;
}

int SimController::RestartCount() const {
  const auto lock = Sync();
  return m_impl->restarts;
}

int SimController::BeginCount() const {
  const auto lock = Sync();
  return m_impl->loader.begins;
}

std::uint16_t SimController::ReportedProductId() const {
  const auto lock = Sync();
  return m_impl->loader.reportedProductId;
}

void SimController::AddFault(const Fault& fault) {
  const auto lock = Sync();
  m_impl->faults.Add(fault);
}

void SimController::ClearFaults() {
  const auto lock = Sync();
  m_impl->faults.Clear();
}

std::vector<std::vector<std::uint8_t>> SimController::FlashAtEachEnd() const {
  const auto lock = Sync();
  return m_impl->flashAtEachEnd;
}

void SimController::SetRestartBehaviour(const RestartBehaviour& behaviour) {
  const auto lock = Sync();
  // Replaces a behaviour not yet used. A restart already accepted keeps the one it took.
  m_impl->nextRestart = behaviour;
}

bool SimController::Present() {
  const auto lock = Sync();
  return m_impl->plugged;
}

void SimController::Unplug() {
  const auto lock = Sync();
  m_impl->Leave();
}

void SimController::Plug() {
  const auto lock = Sync();
  // No effect while still on the bus, so the generation does not change and open handles stay
  // alive.
  if (!m_impl->plugged) m_impl->ComeBack();
}

std::uint64_t SimController::Generation() {
  const auto lock = Sync();
  return m_impl->generation;
}

std::uint16_t SimController::UsbProductId() const { return m_config.usbProductId; }

bool SimController::Attach(std::uint64_t& generation, std::size_t& cursor) {
  const auto lock = Sync();
  if (!m_impl->plugged) return false;
  generation = m_impl->generation;
  cursor = m_impl->arrived.size();
  return true;
}

SimController::WriteOutcome SimController::Deliver(const Report& report, std::uint64_t generation,
                                                   std::uint64_t& pendingId, std::optional<milliseconds>& arrivesAt) {
  milliseconds now{};
  const auto lock = Sync(&now);
  Impl& sim = *m_impl;
  // Checked before the transcript entry, so a write through a dead handle leaves no trace.
  if (!sim.plugged || generation != sim.generation) return WriteOutcome::Gone;
  sim.transcript.push_back({TranscriptEntry::Direction::HostToDevice, report, now});
  // Only the faults of the Write stage are asked here; Take asks those of the Receive stage once
  // the report reaches the boot loader.
  const std::vector<Fault> held = sim.faults.Fire(report, FaultScript::Stage::Write);
  if (held.empty()) {
    // Even with no answer delay the answer is only queued here; the next Sync moves it to arrived.
    sim.Take(report, now);
    return WriteOutcome::Delivered;
  }
  milliseconds delay{0};
  // The longest delay decides: 0 and 200 at time 1000 give an arrival at 1200. If all are 0,
  // arrivesAt stays empty.
  for (const Fault& fault : held) delay = std::max(delay, fault.delay);
  // Ids are not reused, so a stale one cannot cancel a later write.
  pendingId = sim.nextWriteId++;
  arrivesAt = delay > milliseconds{0} ? std::optional(now + delay) : std::nullopt;
  sim.inFlight.push_back({pendingId, report, arrivesAt});
  return WriteOutcome::Pending;
}

bool SimController::CancelWrite(std::uint64_t pendingId) {
  const auto lock = Sync();
  auto& inFlight = m_impl->inFlight;
  const auto it = std::find_if(inFlight.begin(), inFlight.end(),
                               [pendingId](const Impl::InFlight& write) { return write.id == pendingId; });
  // Also the case when the write was cancelled before or was lost as the controller left the bus.
  if (it == inFlight.end()) return false;
  inFlight.erase(it);
  return true;
}

SimController::ReadOutcome SimController::ReadStep(std::size_t& cursor, std::uint64_t generation,
                                                   milliseconds deadline, Report& answer, milliseconds& wakeAt) {
  const auto lock = Sync();
  const Impl& sim = *m_impl;
  if (!sim.plugged || generation != sim.generation) return ReadOutcome::Gone;
  // At least one, so a configured length of 0 still lets the newest answer through.
  const std::size_t keep = std::max<std::size_t>(1, m_config.handleQueueLength);
  // With 40 arrived, a cursor of 3 and room for 32, 37 are unread, so the cursor moves to 8 and
  // the five oldest are skipped. The subtraction is unsigned and relies on the cursor not being
  // past the end.
  if (sim.arrived.size() - cursor > keep) cursor = sim.arrived.size() - keep;
  if (cursor < sim.arrived.size()) {
    answer = sim.arrived[cursor++];
    return ReadOutcome::Answer;
  }
  // Sync has already played what was due, so an event found here lies after the time it used.
  wakeAt = sim.NextEvent(deadline);
  return ReadOutcome::Wait;
}

void SimController::DiscardArrived(std::size_t& cursor, std::uint64_t generation) {
  const auto lock = Sync();
  if (m_impl->plugged && generation == m_impl->generation) cursor = m_impl->arrived.size();
}

bool SimController::Receive(const Report& report, bool& writeStaysPending) {
  std::uint64_t pendingId = 0;
  std::optional<milliseconds> arrivesAt;
  // Generation() takes and releases the lock before Deliver locks again. Should the controller
  // re-enter the bus in between, the outcome is Gone and the result false.
  const WriteOutcome outcome = Deliver(report, Generation(), pendingId, arrivesAt);
  writeStaysPending = outcome == WriteOutcome::Pending;
  return outcome != WriteOutcome::Gone;
}

std::optional<Report> SimController::NextAnswer(std::size_t& cursor, milliseconds deadline, milliseconds& dueAt) {
  Report answer{};
  // ReadStep sets the time only when it says Wait, so this is what the caller gets when the
  // controller is gone.
  dueAt = deadline;
  if (ReadStep(cursor, Generation(), deadline, answer, dueAt) == ReadOutcome::Answer) return answer;
  return std::nullopt;
}

std::size_t SimController::AnswerCount() const {
  const auto lock = Sync();
  // Foreign and stray answers count too.
  return m_impl->arrived.size();
}

std::vector<TranscriptEntry> SimController::Transcript() const {
  const auto lock = Sync();
  return m_impl->transcript;
}

std::vector<Report> SimController::Sent(std::optional<std::uint32_t> command) const {
  const auto lock = Sync();
  std::vector<Report> sent;
  // Entries are made at the time of writing, so a write that was held and then cancelled is
  // included.
  for (const TranscriptEntry& entry : m_impl->transcript) {
    if (entry.direction != TranscriptEntry::Direction::HostToDevice) continue;
    if (command && GetLe32(&entry.bytes[command_report::command]) != *command) continue;
    sent.push_back(entry.bytes);
  }
  return sent;
}

}  // namespace ombrix::sim
