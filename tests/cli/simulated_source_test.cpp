// The simulated controllers behind --simulate --sim-count: each at a location of its own, each
// differing from the sample firmware in blocks of its own.
#include <gtest/gtest.h>

#include <set>

#include "shared/sample_firmware.h"
#include "cli/controllers/simulated_source.h"

namespace ombrix::cli {
namespace {

constexpr std::uint32_t kBlocks = kSampleImageSize / sim::kSimBlockSize;

// Generates both images at the same size and compares them block by block. The numbers come out
// ascending, so two results are equal exactly when the same blocks differ.
std::vector<std::uint32_t> DifferingBlocks(int index) {
  const std::vector<std::uint8_t> sample = SampleFirmware(kSampleImageSize);
  const std::vector<std::uint8_t> flash = SimulatedFlash(kSampleImageSize, index);
  std::vector<std::uint32_t> blocks;
  for (std::uint32_t block = 0; block < kBlocks; ++block) {
    // Byte offset of the block, signed for iterator arithmetic: with 4096-byte blocks, block 2
    // starts at 8192.
    const auto at = static_cast<std::ptrdiff_t>(block * sim::kSimBlockSize);
    if (!std::equal(sample.begin() + at, sample.begin() + at + sim::kSimBlockSize, flash.begin() + at))
      blocks.push_back(block);
  }
  return blocks;
}

TEST(SimulatedFlash, EachControllerDiffersFromTheSampleInBlocksOfItsOwn) {
  // The command line tests expect these same blocks from `check` and three rewritten by `flash`,
  // so they change together.
  EXPECT_EQ(DifferingBlocks(0), (std::vector<std::uint32_t>{2, 7, 12}));
  std::set<std::vector<std::uint32_t>> seen;
  for (int index = 0; index < kMaxSimulatedControllers; ++index) {
    const std::vector<std::uint32_t> blocks = DifferingBlocks(index);
    EXPECT_FALSE(blocks.empty()) << index;
    EXPECT_LT(blocks.size(), kBlocks / 2) << index;  // most blocks are left alone
    // Only a wholly identical list fails here; two controllers may still share single blocks.
    EXPECT_TRUE(seen.insert(blocks).second) << "controller " << index << " repeats another's blocks";
  }
}

TEST(SimulatedSource, PlugsInEachControllerAtItsOwnLocation) {
  SimulatedSource source(SimScenario::Ready, kMaxSimulatedControllers);
  const std::unique_ptr<InterfaceList> list = source.Hid().ListInterfaces();
  ASSERT_TRUE(list);
  std::vector<std::string> locations;
  InterfaceDescription described;
  // Any entry other than Ok ends the walk, so a failure midway shows up as too few locations
  // below.
  for (std::uint32_t index = 0; list->GetInterface(index, described) == InterfaceList::Entry::Ok; ++index)
    if (described.interfaceNumber == 2 && !described.location.empty()) locations.push_back(described.location);
  // Must stop the test on a mismatch, since the loop below indexes up to the maximum.
  ASSERT_EQ(locations.size(), static_cast<std::size_t>(kMaxSimulatedControllers));
  // Listing order counts too: index 0 must be sim-1.
  for (int index = 0; index < kMaxSimulatedControllers; ++index)
    EXPECT_EQ(locations[static_cast<std::size_t>(index)], "sim-" + std::to_string(index + 1));
}

}  // namespace
}  // namespace ombrix::cli
