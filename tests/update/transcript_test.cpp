// The reports of a whole update on the wire, both directions in order, compared byte for byte
// with a transcript recorded from a known good build. Any change to what the controller sees
// (a command, its order, a byte of a report) shows up here first.
//
// To record it anew after a deliberate change of the protocol, run the test with
// OMBRIX_TRANSCRIPT_OUT=<file> and commit that file as tests/update/transcripts/whole_update.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

constexpr char kRecordedTranscript[] =
#include "whole_update_transcript.inc"
    ;

// One line per report: ">" host to boot loader, "<" boot loader to host, then 64 bytes in hex.
std::string Render(const std::vector<sim::TranscriptEntry>& transcript) {
  std::string text;
  for (const sim::TranscriptEntry& entry : transcript) {
    text += entry.direction == sim::TranscriptEntry::Direction::HostToDevice ? "> " : "< ";
    for (const std::uint8_t byte : entry.bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", byte);
      text += hex;
    }
    text += '\n';
  }
  return text;
}

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream want(expected);
  std::istringstream got(actual);
  std::string wantLine;
  std::string gotLine;
  for (int line = 1;; ++line) {
    const bool moreWanted = static_cast<bool>(std::getline(want, wantLine));
    const bool moreGot = static_cast<bool>(std::getline(got, gotLine));
    if (!moreWanted && !moreGot) return "none";
    if (!moreWanted || !moreGot || wantLine != gotLine)
      return "line " + std::to_string(line) + "\n  recorded: " + (moreWanted ? wantLine : "(end)") +
             "\n  now:      " + (moreGot ? gotLine : "(end)");
  }
}

// From the click to the result: detection's product id query, the pre-flight's product id and
// version, then the worker with one block to rewrite (its erase and 90 writes), a shorter last
// block, verification, end, restart and the controller's return.
TEST(TranscriptTest, WholeUpdateSendsAndReceivesTheRecordedReports) {
  UpdateRig rig;
  rig.StoreImage({.imageSize = 10000, .version = 231});
  rig.FlashHoldsImage();
  rig.controller.SetFlash(4096 + 7, {0x00});
  rig.RunWorkerWhenStarted();

  rig.parts.session.DetectDevice();
  rig.selection.OnUsbUpdate();
  rig.parts.session.OnUpdateEnded();
  ASSERT_EQ(rig.messages.Texts().back(), kUpdateSuccessText);

  const std::string actual = Render(rig.controller.Transcript());
  if (const char* out = std::getenv("OMBRIX_TRANSCRIPT_OUT")) std::ofstream(out, std::ios::binary) << actual;
  EXPECT_TRUE(actual == kRecordedTranscript) << "first difference: " << FirstDifference(kRecordedTranscript, actual);
}

}  // namespace
}  // namespace ombrix::testing
