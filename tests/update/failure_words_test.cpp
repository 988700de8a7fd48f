// The plain words after a failure, for every way an update or its check ends, in both languages:
// each failure says what happened, the controller's state and the next step, with versions in
// decimal and addresses as the trace shows them; a success and a choice of the user's say none.
#include <gtest/gtest.h>

#include <regex>

#include "update/failure_words.h"

namespace ombrix::testing {
namespace {

// Fixed numbers let the tests expect literal words: the address 0x2000 is shown as 0x002000,
// version 230 as 2.30 and 231 as 2.31. Only a VersionMismatch gets a version after the update, the
// old 230 again; the other kinds get 0. The phase matters where the words depend on how far the
// update got, so such a test passes its own.
UpdateOutcome Report(UpdateOutcomeKind kind, UpdatePhase phase = UpdatePhase::Done) {
  UpdateOutcome report;
  report.kind = kind;
  report.phase = phase;
  report.address = 0x2000;
  report.versionBefore = 230;
  report.versionAfter = kind == UpdateOutcomeKind::VersionMismatch ? 230 : 0;
  report.imageVersion = 231;
  return report;
}

// One way of failing with fragments its explanation must hold. A fragment may stand in any of the
// three lines, so a row doesn't pin which line says it.
struct WordsCase {
  UpdateOutcomeKind kind;
  // In the words of either language (what happened, state, next), beside the three openings.
  std::vector<std::string> english;
  std::vector<std::string> chinese;
};

// The first index is the language (0 English, 1 Chinese), the second the line's place: happened,
// state, next. The Chinese openings end in a full-width colon with no space after it, and the
// comparison is exact.
const char* const kOpenings[2][3] = {{"What happened: ", "Controller: ", "Next: "}, {"发生了什么：", "手柄状态：", "下一步："}};

// Checks the shape shared by the explanations, whatever they say: each line has its own opening
// and a text after it, and Text() joins them in order. The checks are EXPECTs, so one bad line
// doesn't hide the others.
void ExpectThreeLines(const FailureWords& words, TextSet set) {
  const auto& openings = kOpenings[set == TextSet::Chinese ? 1 : 0];
  EXPECT_TRUE(words.happened.starts_with(openings[0])) << words.happened;
  EXPECT_TRUE(words.state.starts_with(openings[1])) << words.state;
  EXPECT_TRUE(words.next.starts_with(openings[2])) << words.next;
  for (const std::string* line : {&words.happened, &words.state, &words.next}) {
    // The length of the first opening serves for all three lines. In English that is 15 + 8, so a
    // line needs at least 24 bytes, and one that holds little more than its opening fails. Sizes
    // are bytes, not characters, which matters for the Chinese texts.
    EXPECT_GT(line->size(), std::string(openings[0]).size() + 8) << *line;
    EXPECT_EQ(line->find('{'), std::string::npos) << "a placeholder left: " << *line;
    // Text() ends each line itself, so a line break inside one would give more than three lines.
    EXPECT_EQ(line->find('\n'), std::string::npos) << *line;
  }
  EXPECT_EQ(words.Text(), words.happened + "\n" + words.state + "\n" + words.next + "\n");
}

TEST(FailureWordsTest, EveryFailedUpdateSaysWhatHappenedItsStateAndTheNextStep) {
  // The rows run with the default phase Done. That is why ImageUnreadable expects "incomplete"
  // here; the case where nothing was erased needs the phase Beginning and has its own test.
  // Several Chinese lists are shorter than the English ones, and only what they list is checked.
  const std::vector<WordsCase> cases = {
      {UpdateOutcomeKind::InitializationRefused, {"refused to begin", "nothing was erased"}, {"拒绝开始升级", "BOOT 模式"}},
      {UpdateOutcomeKind::BlockFailed, {"0x002000", "unplugged", "incomplete", "run the same update again", "only those that differ"},
       {"0x002000", "已被拔下", "不完整", "重新执行同一升级", "只重写不一致的块"}},
      {UpdateOutcomeKind::VerifyMismatch, {"0x002000", "incomplete", "run the same update again"}, {"0x002000", "重新执行同一升级"}},
      {UpdateOutcomeKind::ImageUnreadable, {"Get the image again", "incomplete"}, {"重新获取升级文件"}},
      {UpdateOutcomeKind::NotBack, {"did not come back", "unplugged during its restart", "check the cable"}, {"未能按时", "USB 线"}},
      {UpdateOutcomeKind::VersionMismatch, {"version 2.30, not the image's 2.31", "once more"}, {"2.30", "2.31", "再执行一次"}},
      {UpdateOutcomeKind::EndRefused, {"did not accept the end", "not restarted", "run the same update again"},
       {"未接受升级结束命令", "未重启"}},
      {UpdateOutcomeKind::SeveralControllers, {"more than one controller", "Leave only this controller"}, {"多个", "只连接这一个手柄"}},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(OutcomeWord(c.kind));
    for (const TextSet set : {TextSet::English, TextSet::Chinese}) {
      const FailureWords words = UpdateFailureWords(Report(c.kind), set);
      ExpectThreeLines(words, set);
      // The fragments are looked up in the joined text, so moving a phrase from one line to
      // another keeps this passing, while rewording it does not.
      for (const std::string& part : set == TextSet::Chinese ? c.chinese : c.english)
        EXPECT_NE(words.Text().find(part), std::string::npos) << part << " in\n" << words.Text();
      // Versions are never shown as the hexadecimal of their hundredths (230 is e6).
      EXPECT_EQ(words.Text().find(":e6"), std::string::npos);
    }
  }
  // Nothing to explain for a success, or where nothing was done.
  for (const UpdateOutcomeKind kind : {UpdateOutcomeKind::Success, UpdateOutcomeKind::NoController})
    for (const TextSet set : {TextSet::English, TextSet::Chinese}) EXPECT_TRUE(UpdateFailureWords(Report(kind), set).Empty());
}

// An image missing from the start leaves the flash as it was; one that runs short mid-pass does not.
TEST(FailureWordsTest, AnImageThatRunsShortSaysWhetherAnythingWasWritten) {
  // The two reports differ only in their phase, so the phase alone must change the words. Only the
  // state line is searched: the right phrase in another line would not count.
  EXPECT_NE(UpdateFailureWords(Report(UpdateOutcomeKind::ImageUnreadable, UpdatePhase::Beginning), TextSet::English)
                .state.find("nothing was erased"),
            std::string::npos);
  EXPECT_NE(UpdateFailureWords(Report(UpdateOutcomeKind::ImageUnreadable, UpdatePhase::Writing), TextSet::English)
                .state.find("incomplete"),
            std::string::npos);
}

TEST(FailureWordsTest, ACheckThatStoppedSaysWhyAndWhatToDo) {
  // A check that ended early, with what its English words must hold. The kind alone doesn't settle
  // the words: NoController has four rows, told apart by the error that kept a device from being
  // opened.
  struct CheckCase {
    PreflightOutcomeKind kind;
    HidError::Kind unopened;  // None: nothing failed to open
    std::vector<std::string> english;
  };
  const std::vector<CheckCase> cases = {
      {PreflightOutcomeKind::NoController, HidError::Kind::None, {"No controller in boot mode", "its maker tells how", "e7a3:c3a7", "e7a3:c3b2", "lsusb", "Device Manager"}},
      {PreflightOutcomeKind::NoController, HidError::Kind::AccessDenied, {"could not be opened", "udev", "Not touched"}},
      {PreflightOutcomeKind::NoController, HidError::Kind::InUse, {"could not be opened", "Close the program"}},
      {PreflightOutcomeKind::NoController, HidError::Kind::Failed, {"could not be opened", "plug it in again"}},
      {PreflightOutcomeKind::FileNotOpened, HidError::Kind::None, {"could not be opened", "may read it"}},
      {PreflightOutcomeKind::FileUnreadable, HidError::Kind::None, {"read in full", "Get the image again"}},
      {PreflightOutcomeKind::ImageRefused, HidError::Kind::None, {"shorter than its header", "Get the image again"}},
      {PreflightOutcomeKind::OtherProduct, HidError::Kind::None, {"product 1234", "reports c3be", "made for this controller"}},
      {PreflightOutcomeKind::WorkerNotStarted, HidError::Kind::None, {"no thread", "try again"}},
  };
  for (const CheckCase& c : cases) {
    // The number of the open error is part of the trace because the outcome's word is the same for
    // all the NoController rows.
    SCOPED_TRACE(std::string(OutcomeWord(c.kind)) + " " + std::to_string(static_cast<int>(c.unopened)));
    PreflightOutcome checked;
    checked.kind = c.kind;
    // The id's bytes are stored lowest first, so 34 12 00 00 is 0x1234, which the OtherProduct row
    // expects as "product 1234" beside the controller's "reports c3be". The other rows carry the
    // same ids, but their fragments don't mention them.
    checked.header.productId.bytes = {0x34, 0x12, 0, 0};
    checked.controllerProductId = 0xC3BE;
    // For None the list stays empty, which stands for a search that met no device it failed to
    // open.
    if (c.unopened != HidError::Kind::None)
      checked.unopened.push_back({.path = "/dev/hidraw3", .location = "1-2", .error = {.kind = c.unopened}});
    // Both languages are held to the three-line shape; the fragments below are English only.
    for (const TextSet set : {TextSet::English, TextSet::Chinese}) ExpectThreeLines(PreflightFailureWords(checked, set), set);
    const std::string english = PreflightFailureWords(checked, TextSet::English).Text();
    for (const std::string& part : c.english) EXPECT_NE(english.find(part), std::string::npos) << part << " in\n" << english;
  }
  // The user's own choices, and a check that passed, need no explanation.
  for (const PreflightOutcomeKind kind : {PreflightOutcomeKind::Started, PreflightOutcomeKind::Passed, PreflightOutcomeKind::Cancelled,
                                          PreflightOutcomeKind::NothingChosen, PreflightOutcomeKind::UpdateRunning}) {
    PreflightOutcome checked;
    checked.kind = kind;
    EXPECT_TRUE(PreflightFailureWords(checked, TextSet::Chinese).Empty()) << OutcomeWord(kind);
  }
}

// A controller that shows only under the other product id is named, with what the update takes.
TEST(FailureWordsTest, ABootLoaderUnderTheOtherProductIdIsNamedWithWhatTheUpdateTakes) {
  // The kind is the same NoController as for an empty search. The entry in passedOver is what must
  // turn the general boot mode advice into words about this one device, so its location and ids
  // are expected back in the text.
  PreflightOutcome checked;
  checked.kind = PreflightOutcomeKind::NoController;
  checked.passedOver.push_back({.path = "/dev/hidraw3", .location = "1-2", .ids = {kBootVendorId, 0xC3B2}});
  const struct {
    TextSet set;
    std::vector<std::string> parts;
  } cases[] = {{TextSet::English, {"attached at 1-2 as USB device e7a3:c3b2", "takes only a controller that shows as e7a3:c3a7",
                                   "nothing was sent", "Ask the controller's maker"}},
               {TextSet::Chinese, {"（位置 1-2）", "e7a3:c3b2", "只升级显示为 e7a3:c3a7 的手柄", "手柄厂商"}}};
  for (const auto& c : cases) {
    const FailureWords words = PreflightFailureWords(checked, c.set);
    ExpectThreeLines(words, c.set);
    for (const std::string& part : c.parts) EXPECT_NE(words.Text().find(part), std::string::npos) << part << " in\n" << words.Text();
  }
}

// The USB ids and the command lsusb must stand unchanged in both languages; only the name of the
// mode differs between them.
TEST(FailureWordsTest, TheBootModeAdviceNamesBothUsbIdsInBothLanguages) {
  for (const TextSet set : {TextSet::English, TextSet::Chinese}) {
    const std::string advice = BootModeAdvice(set);
    EXPECT_NE(advice.find("e7a3:c3a7"), std::string::npos) << advice;
    EXPECT_NE(advice.find("e7a3:c3b2"), std::string::npos) << advice;
    EXPECT_NE(advice.find("lsusb"), std::string::npos) << advice;
    EXPECT_NE(advice.find(set == TextSet::Chinese ? "BOOT 模式" : "boot mode"), std::string::npos) << advice;
  }
}

}  // namespace
}  // namespace ombrix::testing
