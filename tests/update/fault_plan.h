/*
 * Turns a seed into plain data and touches no controller: the test that asks for a plan applies it
 * to its own rig. MakeFaultPlan takes its draws one after another from a single generator, so
 * adding, removing or moving a draw changes what later draws give, and a seed noted earlier then
 * stands for another plan. Describe writes the same fields as text, to be shown beside a failing
 * seed. The standard fixes the generator's numbers but not how uniform_int_distribution maps them,
 * so a seed's plan can differ between standard libraries.
 */
#pragma once
// A random update scenario drawn from one seed: a small image, what the controller's flash
// holds before the update, a few faults of the simulated controller's kinds, and how it comes
// back from its restart. The same seed always gives the same plan.
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "device/flash_commands.h"
#include "sim/sim_controller.h"
#include "update/update_rig.h"

namespace ombrix::testing {

// What a block of the flash holds before the update.
enum class BlockStart { Image, Erased, Other };

// The delay is kept apart from the restart behaviour because it goes into the simulator's
// configuration, which must be complete before the rig is built.
struct FaultPlan {
  ImageShape image;
  // One entry for each block the image starts, in address order: an image of kBlockSize + 1 bytes
  // has two.
  std::vector<BlockStart> blocks;
  std::vector<sim::Fault> faults;
  sim::RestartBehaviour restart;
  std::chrono::milliseconds restartDelay{100};

  std::string Describe() const;
};

// Bounds both the image's size and the blocks a fault can be limited to. The property test sizes
// its flash from it too, with one block more.
inline constexpr std::uint32_t kPlanMaxBlocks = 2;

inline FaultPlan MakeFaultPlan(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  // Both ends are included, so an index into an array is drawn up to its size less one.
  const auto between = [&random](long long low, long long high) {
    return std::uniform_int_distribution<long long>(low, high)(random);
  };
  const auto chance = [&between](int percent) { return between(1, 100) <= percent; };

  FaultPlan plan;
  plan.image.imageSize = static_cast<std::uint32_t>(between(1, kPlanMaxBlocks * kBlockSize));
  // The beta is drawn only when the chance hits, so the number of draws itself depends on the
  // seed.
  plan.image.beta = static_cast<std::uint16_t>(chance(20) ? between(1, 3) : 0);
  for (std::uint32_t at = 0; at < plan.image.imageSize; at += kBlockSize)
    plan.blocks.push_back(static_cast<BlockStart>(between(0, 2)));

  constexpr std::uint32_t kCommands[] = {command_code::kBeginUpdate,  command_code::kCompareBlockCrc,
                                         command_code::kEraseFlash,   command_code::kWriteFirmware,
                                         command_code::kEndUpdate,    command_code::kRestartDevice,
                                         command_code::kGetDevicePid, sim::kVersionRequestCommand};
  using sim::FaultKind;
  // A new kind is never drawn until it is listed here, and it needs its name in FaultKindName as
  // well.
  constexpr FaultKind kKinds[] = {FaultKind::NoAnswer,    FaultKind::LateAnswer,     FaultKind::WrongEcho,
                                  FaultKind::NonZeroWord, FaultKind::ForeignAnswers, FaultKind::StrayAnswer,
                                  FaultKind::OverlongLength, FaultKind::Refuse,      FaultKind::CorruptWrite,
                                  FaultKind::Unplug,      FaultKind::WriteStaysPending};
  const long long faults = between(1, 3);
  for (long long i = 0; i < faults; ++i) {
    sim::Fault fault;
    fault.kind = kKinds[between(0, std::size(kKinds) - 1)];
    if (chance(60)) fault.command = kCommands[between(0, std::size(kCommands) - 1)];
    // Pieces are by far the most frequent reports; the others come a few times per update.
    const bool frequent = !fault.command || *fault.command == command_code::kWriteFirmware;
    fault.after = static_cast<int>(between(0, frequent ? 300 : 8));
    // Out of 100 faults about 60 get 1, 24 (60% of the other 40) get 2 to 4, and 16 get -1.
    fault.times = chance(60) ? 1 : chance(60) ? static_cast<int>(between(2, 4)) : -1;
    // The range is half-open. Its block is drawn from the plan's maximum, not from the image's own
    // blocks, so it may lie past the end of a short image.
    if (chance(25)) {
      const auto block = static_cast<std::uint32_t>(between(0, kPlanMaxBlocks - 1));
      fault.addressFrom = block * kBlockSize;
      fault.addressTo = fault.addressFrom + kBlockSize;
    }
    switch (fault.kind) {
      // Lies on both sides of the 3000 ms read: some answers are still in time, others arrive
      // after their exchange has given up on them.
      case FaultKind::LateAnswer: fault.delay = std::chrono::milliseconds(between(50, 7000)); break;
      case FaultKind::StrayAnswer: fault.delay = std::chrono::milliseconds(chance(50) ? 0 : between(1, 500)); break;
      case FaultKind::WriteStaysPending:
        fault.delay = std::chrono::milliseconds(chance(50) ? 0 : between(1, 40));
        break;
      case FaultKind::ForeignAnswers: fault.count = static_cast<int>(between(1, 3)); break;
      case FaultKind::OverlongLength: fault.length = static_cast<std::uint16_t>(between(0, 64)); break;
      default: break;
    }
    plan.faults.push_back(fault);
  }

  // One draw decides both: 1 to 15 never comes back, 16 to 30 comes back with a drawn version, and
  // 31 to 100 keeps the default behaviour.
  const long long restart = between(1, 100);
  if (restart <= 15) plan.restart.comesBack = false;
  else if (restart <= 30) plan.restart.version = static_cast<std::uint32_t>(between(1, 0x2FFFF));
  plan.restartDelay = std::chrono::milliseconds(between(50, 3000));
  return plan;
}

inline const char* FaultKindName(sim::FaultKind kind) {
  using sim::FaultKind;
  switch (kind) {
    case FaultKind::NoAnswer: return "NoAnswer";
    case FaultKind::LateAnswer: return "LateAnswer";
    case FaultKind::WrongEcho: return "WrongEcho";
    case FaultKind::NonZeroWord: return "NonZeroWord";
    case FaultKind::ForeignAnswers: return "ForeignAnswers";
    case FaultKind::StrayAnswer: return "StrayAnswer";
    case FaultKind::OverlongLength: return "OverlongLength";
    case FaultKind::Refuse: return "Refuse";
    case FaultKind::CorruptWrite: return "CorruptWrite";
    case FaultKind::Unplug: return "Unplug";
    case FaultKind::WriteStaysPending: return "WriteStaysPending";
  }
  return "?";
}

inline std::string FaultPlan::Describe() const {
  // Indexed by the enumerator's value, so the order must follow BlockStart.
  static const char* const kStartNames[] = {"image", "erased", "other"};
  std::ostringstream text;
  text << "image of " << image.imageSize << " bytes, version " << image.version << " beta " << image.beta
       << "; blocks before:";
  for (BlockStart block : blocks) text << ' ' << kStartNames[static_cast<int>(block)];
  for (const sim::Fault& fault : faults) {
    text << "\n  fault " << FaultKindName(fault.kind) << " command ";
    // std::hex stays set on the stream; without std::dec the numbers after it would come out in
    // hexadecimal too.
    if (fault.command) text << std::hex << "0x" << *fault.command << std::dec;
    else text << "any";
    text << " after " << fault.after << " times " << fault.times << " delay " << fault.delay.count() << " ms count "
         << fault.count << " length " << fault.length;
    if (fault.addressFrom != 0 || fault.addressTo != 0xFFFFFFFF)
      text << " addresses [" << fault.addressFrom << ", " << fault.addressTo << ")";
  }
  text << "\n  restart: " << (restart.comesBack ? "comes back" : "never back");
  if (restart.version) text << " with version 0x" << std::hex << *restart.version << std::dec;
  text << " after " << restartDelay.count() << " ms";
  return text.str();
}

}  // namespace ombrix::testing
