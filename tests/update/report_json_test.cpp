// The update's report as JSON: every figure under the key ombrix-update --json gives it, and
// nothing claimed that the update did not get to.
#include "shared/report_json.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(ReportJson, AFailureKeepsWhereItEndedAndClaimsNoVersionAfter) {
  UpdateOutcome report;
  report.kind = UpdateOutcomeKind::BlockFailed;
  report.phase = UpdatePhase::Writing;
  report.address = 0x3000;
  report.versionBefore = 230;
  report.versionAfter = 231;  // not reached: a block failed, so it is not told
  report.imageVersion = 231;
  report.blocks = 16;
  report.blocksRewritten = 2;
  report.bytesRewritten = 8192;
  report.seconds = 1.23456;
  report.notices = {.noAnswer = 1, .commandsFailed = 3};
  EXPECT_EQ(ReportJson(report), nlohmann::json::parse(R"({
    "outcome": "block-failed", "succeeded": false, "fromVersion": "2.30", "toVersion": null,
    "imageVersion": "2.31", "blocks": 16, "blocksRewritten": 2, "bytesRewritten": 8192,
    "seconds": 1.235, "location": null, "phase": "writing", "address": 12288,
    "notices": {"noAnswer": 1, "commandsFailed": 3}})"));
}

TEST(ReportJson, TheVersionAfterIsToldOnlyWhenTheControllerCameBackWithIt) {
  UpdateOutcome report;
  report.location = "1-3.2";
  report.versionAfter = 229;
  for (const auto& [kind, toVersion] : {std::pair{UpdateOutcomeKind::Success, nlohmann::json("2.29")},
                                        std::pair{UpdateOutcomeKind::VersionMismatch, nlohmann::json("2.29")},
                                        std::pair{UpdateOutcomeKind::NotBack, nlohmann::json(nullptr)}}) {
    report.kind = kind;
    const nlohmann::json json = ReportJson(report);
    EXPECT_EQ(json["toVersion"], toVersion) << OutcomeWord(kind);
    EXPECT_EQ(json["succeeded"], kind == UpdateOutcomeKind::Success) << OutcomeWord(kind);
    EXPECT_EQ(json["location"], "1-3.2");
  }
}

}  // namespace
}  // namespace ombrix
