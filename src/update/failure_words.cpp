// The plain words of every way an update or its check fails, in English and Chinese. Each
// outcome says only what its report shows: a block that failed all its attempts may have been
// refused or may have lost its controller (unplugged, a loose cable), and the words say both.
#include "update/failure_words.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "device/device_ids.h"
#include "firmware/number_text.h"
#include "texts/text_pair.h"
#include "update/outcome_meanings.h"

namespace ombrix {
namespace {

// The three lines' openings.
constexpr TextPair kHappened{"What happened: ", "发生了什么："};
// The English openings carry their own trailing space and the Chinese ones end in a full-width
// colon, because Line joins opening and sentence with nothing between them.
constexpr TextPair kState{"Controller: ", "手柄状态："};
constexpr TextPair kNext{"Next: ", "下一步："};

// The states an update leaves a controller in, as far as its report tells.
constexpr TextPair kUntouched{"not touched: nothing was erased or written.", "未受影响：没有擦除或写入任何内容。"};
// For an update that had begun but stopped before any erase, so it can also say that the
// controller is still in boot mode. kUntouched serves the pre-flight failures, where that may not
// be known.
constexpr TextPair kStillUnchanged{"still in boot mode, its firmware as it was: nothing was erased or written.",
                                   "仍处于 BOOT 模式，固件保持原样：没有擦除或写入任何内容。"};
// Part of the flash may have been erased or rewritten: which part, the report does not say.
constexpr TextPair kIncomplete{
    "its firmware may be incomplete, and then it works only for an update until one succeeds; it stays in boot mode "
    "and is safe to update again.",
    "固件可能不完整，此时在升级成功之前只能用于升级；手柄仍处于 BOOT 模式，可以安全地再次升级。"};

// What to do after a pass that stopped part way.
constexpr TextPair kRunAgain{
    "check the cable and the USB port (plug the controller in directly, not through a hub), and run the same update "
    "again: it compares every block and rewrites only those that differ. If the same block fails again, ask the "
    "controller's maker.",
    "请检查 USB 线和端口（直接连接电脑，不经过集线器），然后重新执行同一升级：升级会逐块比较，只重写不一致的块。"
    "如果同一块再次失败，请联系手柄厂商。"};

// One failure's three sentences in both languages, before a language is picked and the
// placeholders are filled. An empty English `happened` marks "nothing to tell", and Filled tests
// only that, so a new entry must always have one.
struct Pairs {
  TextPair happened;
  TextPair state;
  TextPair next;
};

// {address} is the block's flash address; {after} and {image} the versions in decimal.
Pairs UpdatePairs(const UpdateOutcome& report) {
  // Picks the sentences by the outcome's kind alone, except for ImageUnreadable, which also looks
  // at the phase. Placeholders are left in the text here; UpdateFailureWords fills them.
  switch (report.kind) {
    // Both kinds leave the switch and get empty pairs, which become empty words. The sentences for
    // a missing controller are in PreflightFailureWords.
    case UpdateOutcomeKind::Success:
    case UpdateOutcomeKind::NoController: break;
    case UpdateOutcomeKind::InitializationRefused:
      return {{"the boot loader refused to begin the update.", "引导程序拒绝开始升级。"},
              kStillUnchanged,
              {"unplug the controller, put it in boot mode again and run the same update again; if it refuses again, "
               "ask the controller's maker whether this image is for it.",
               "请拔下手柄，重新进入 BOOT 模式后再次执行同一升级；如果仍被拒绝，请向手柄厂商确认此升级文件是否适用。"}};
    // The report does not tell a refusal from a lost connection, so the sentence names both. The
    // state is kIncomplete because the failed block, and those handled before it, may already have
    // been changed.
    case UpdateOutcomeKind::BlockFailed:
      return {{"the block at {address} could not be written: the boot loader refused it on every attempt, or the "
               "controller stopped answering (unplugged, or a loose cable).",
               "无法写入地址 {address} 处的块：引导程序每次都拒绝，或者手柄不再应答（已被拔下或线缆松动）。"},
              kIncomplete, kRunAgain};
    case UpdateOutcomeKind::VerifyMismatch:
      return {{"after writing, the block at {address} still differs from the image (or the controller did not answer "
               "its comparison).",
               "写入后，地址 {address} 处的块仍与升级文件不一致（或手柄未应答比较）。"},
              kIncomplete, kRunAgain};
    // The phase decides what may be claimed about the flash: while the update is still beginning
    // nothing has been erased, so the firmware is as it was. In any later phase part of it may be
    // gone, and kIncomplete must be said instead.
    case UpdateOutcomeKind::ImageUnreadable:
      return {{"the image did not hold all the data the update needed.", "升级文件缺少升级所需的数据。"},
              report.phase == UpdatePhase::Beginning ? kStillUnchanged : kIncomplete,
              {"get the image again (this copy may be damaged) and run the update with it.",
               "请重新获取升级文件（此副本可能已损坏），然后用它重新执行升级。"}};
    // kIncomplete would be wrong here, since all blocks were verified; what is missing is only the
    // boot loader's acceptance. That is also why running again is cheap: no block differs any
    // more.
    case UpdateOutcomeKind::EndRefused:
      return {{"every block was written and verified, but the boot loader did not accept the end of the update.",
               "所有块都已写入并校验通过，但引导程序未接受升级结束命令。"},
              {"still in boot mode and not restarted: its flash holds the new firmware, but the boot loader was not "
               "told that it is complete.",
               "仍处于 BOOT 模式，未重启：闪存中已是新固件，但引导程序未确认其完整。"},
              {"keep it plugged in and run the same update again: no block differs now, so it only ends the update "
               "and restarts the controller.",
               "请保持手柄连接，重新执行同一升级：现在没有不一致的块，升级只会发送结束命令并重启手柄。"}};
    // Neither the new firmware running nor a pulled cable can be told from the report, so the
    // state offers both and promises neither.
    case UpdateOutcomeKind::NotBack:
      return {{"the firmware was written and verified and the controller was restarted, but it did not come back in "
               "boot mode in time, so its new version could not be checked.",
               "固件已写入并校验通过，手柄也已重启，但未能按时以 BOOT 模式重新连接，因此无法检查其新版本。"},
              {"not on the bus in boot mode: it may be running its new firmware, or it was unplugged during its "
               "restart.",
               "总线上没有处于 BOOT 模式的手柄：它可能已在运行新固件，也可能在重启时被拔下。"},
              {"unplug the controller and plug it in again, and check the cable and the USB port. To check its "
               "version, put it in boot mode and run the same update again: when it has this version already, no "
               "block is rewritten.",
               "请拔下手柄后重新插入，并检查 USB 线和端口。如需检查版本，请让手柄进入 BOOT 模式后重新执行同一升级："
               "如果已是此版本，不会重写任何块。"}};
    // The only update outcome that uses {after} and {image}, in both its first and its last
    // sentence. The two versions are put in by UpdateFailureWords.
    case UpdateOutcomeKind::VersionMismatch:
      return {{"the controller came back from its restart reporting version {after}, not the image's {image}.",
               "手柄重启后报告的版本为 {after}，而不是升级文件的 {image}。"},
              {"in boot mode again; before the restart its flash was verified equal to the image.",
               "已重新处于 BOOT 模式；重启前闪存已校验与升级文件一致。"},
              {"run the same update once more; if the controller reports {after} again, the firmware inside this "
               "image is not version {image}: ask whoever gave you the image.",
               "请再执行一次同一升级；如果手柄仍报告 {after}，说明此升级文件中的固件并非 {image} 版本，"
               "请联系升级文件的提供者。"}};
    case UpdateOutcomeKind::SeveralControllers:
      return {{"after the restart more than one controller in boot mode answered, and with no location to tell "
               "them apart, which one was updated is not known.",
               "重启后有多个处于 BOOT 模式的手柄应答，由于无法按位置区分，不能确定哪一个是刚升级的手柄。"},
              {"its blocks were written and verified before the restart; its version was not checked.",
               "重启前所有块已写入并校验通过；未检查其版本。"},
              {"leave only this controller plugged in and run the same update again to check it: when it has this "
               "version already, no block is rewritten.",
               "请只连接这一个手柄，然后重新执行同一升级进行检查：如果已是此版本，不会重写任何块。"}};
  }
  // Reached by the kinds that break above, and by a value the switch does not list. The empty
  // pairs make Filled return empty words.
  return {};
}

// Why a controller in boot mode that is attached could not be opened, from the first of the
// interfaces that did not open; nullopt when none of them says so.
std::optional<Pairs> UnopenedPairs(const std::vector<UnopenedInterface>& unopened) {
  // The first interface with a telling error decides and the rest are not looked at. With NotFound
  // followed by InUse the words are those of InUse; with InUse followed by AccessDenied they are
  // still those of InUse.
  for (const UnopenedInterface& interface : unopened) {
    const TextPair happened{"a controller in boot mode is attached, but it could not be opened.",
                            "已连接处于 BOOT 模式的手柄，但无法打开。"};
    switch (interface.error.kind) {
      case HidError::Kind::AccessDenied:
        // The advice refers to lines above it for the udev rule, so it reads properly only when
        // the caller has written those lines first.
        return Pairs{happened, kUntouched,
                     {"give this user access to the controller's device (on Linux a udev rule, as the lines above "
                      "tell), then try again.",
                      "请授予当前用户访问手柄设备的权限（Linux 上使用 udev 规则，见上文），然后重试。"}};
      case HidError::Kind::InUse:
        return Pairs{happened, kUntouched,
                     {"close the program that holds it (a configuration tool, a game launcher, a browser page "
                      "connected to it), then try again.",
                      "请关闭占用手柄的程序（配置工具、游戏启动器或已连接手柄的浏览器页面），然后重试。"}};
      case HidError::Kind::Failed:
        return Pairs{happened, kUntouched,
                     {"unplug the controller and plug it in again in boot mode, then try again.",
                      "请拔下手柄，以 BOOT 模式重新插入，然后重试。"}};
      // These errors say nothing the user can act on. The break leaves the switch, not the loop,
      // so the next interface is tried.
      case HidError::Kind::None:
      case HidError::Kind::NotFound: break;
    }
  }
  // Nothing usable was found, also when the list is empty; the caller then goes on to its other
  // explanations for a missing controller.
  return std::nullopt;
}

// "What happened: " and the sentence, begun with a capital letter as a sentence is.
std::string Line(TextPair opening, TextPair sentence, TextSet set) {
  // Copies the sentence, because its first letter may be changed and the shared constants must
  // stay as they are.
  std::string text(sentence.In(set));
  // Only a to z is changed, so the bytes of Chinese text pass untouched. The emptiness test comes
  // first because an empty sentence is allowed and has no front to read. "not touched: ..." after
  // "Controller: " becomes "Controller: Not touched: ...".
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = static_cast<char>(text.front() - 'a' + 'A');
  return std::string(opening.In(set)) + text;
}

// Turns the pairs into finished lines in one language, each with its opening. Despite the name,
// placeholders are still in the result, and callers that use them must replace them afterwards.
FailureWords Filled(const Pairs& pairs, TextSet set) {
  // Without this test an outcome with nothing to tell would yield three bare openings, and the
  // words would no longer count as empty.
  if (pairs.happened.english.empty()) return {};
  return {Line(kHappened, pairs.happened, set), Line(kState, pairs.state, set), Line(kNext, pairs.next, set)};
}

}  // namespace

// Each line ends in a newline, the last one too, so the text can be written out as it is. Empty
// words give an empty string rather than three blank lines.
std::string FailureWords::Text() const {
  if (Empty()) return {};
  return happened + "\n" + state + "\n" + next + "\n";
}

// Chooses the sentences, then fills the block address and the two versions into whichever lines
// mention them. A success passes through the same steps and comes out empty.
FailureWords UpdateFailureWords(const UpdateOutcome& report, TextSet set) {
  FailureWords words = Filled(UpdatePairs(report), set);
  char address[16];
  // At least six hex digits: block address 4096 is written as 0x001000. The longest 32-bit value
  // needs 10 characters and the terminator, which fits the 16 bytes.
  std::snprintf(address, sizeof address, "0x%06x", static_cast<unsigned>(report.address));
  const std::string after = VersionInWords(report.versionAfter, set);
  const std::string image = VersionInWords(report.imageVersion, set);
  // Which line holds which placeholder depends on the outcome, so all three are tried on all three
  // lines. A new sentence may therefore use any of them without a change here.
  for (std::string* line : {&words.happened, &words.state, &words.next}) {
    FillPlaceholder(*line, "{address}", address);
    FillPlaceholder(*line, "{after}", after);
    FillPlaceholder(*line, "{image}", image);
  }
  return words;
}

// Words for a check that stopped the update before its worker ran. Placeholders are filled inside
// the case that uses them, since their meaning differs from case to case.
FailureWords PreflightFailureWords(const PreflightOutcome& checked, TextSet set) {
  // Shared by the file that could not be read in full and the image shorter than its header
  // announces, as the remedy is the same.
  const TextPair regetImage{"get the image again (this copy is damaged or cut short) and use it.",
                            "请重新获取升级文件（此副本已损坏或不完整）后再使用。"};
  switch (checked.kind) {
    case PreflightOutcomeKind::Started:
    case PreflightOutcomeKind::Passed:
    case PreflightOutcomeKind::Cancelled:
    case PreflightOutcomeKind::NothingChosen:
    // None of these is a failure to explain: the check went on, the user stopped it, or an update
    // is already under way. The caller gets empty words.
    case PreflightOutcomeKind::UpdateRunning: return {};
    case PreflightOutcomeKind::NoController: {
      // The explanations run from the most specific to the most general: a controller that would
      // not open, then one with ids the update does not take, then none found. The order matters,
      // because the last would be untrue if either of the others applied.
      if (const std::optional<Pairs> unopened = UnopenedPairs(checked.unopened)) return Filled(*unopened, set);
      if (!checked.passedOver.empty()) {
        // Only the first interface passed over is named, even when there are several. The list was
        // just tested as not empty, so front() is valid.
        const PassedOverInterface& other = checked.passedOver.front();
        FailureWords words = Filled(
            {{"a controller in boot mode is attached{where} as USB device {other}, but the update takes only a "
              "controller that shows as {first}.",
              "已连接一个处于 BOOT 模式的手柄{where}，显示为 USB 设备 {other}，但本程序只升级显示为 {first} 的手柄。"},
             {"left as it is: nothing was sent to it.", "保持原样：程序没有向它发送任何数据。"},
             {"ask the controller's maker how to update a controller that shows as {other}.",
              "请向手柄厂商咨询如何升级显示为 {other} 的手柄。"}},
            set);
        const auto usbIds = [](const UsbIds& ids) { return FormatHexId(ids.vendorId) + ":" + FormatHexId(ids.productId); };
        // The text brings its own leading space or brackets, so an unknown location leaves no gap:
        // "is attached as USB device" against "is attached at 1-2 as USB device".
        const std::string where = other.location.empty() ? std::string()
                                  : set == TextSet::Chinese ? "（位置 " + other.location + "）"
                                                             : " at " + other.location;
        for (std::string* line : {&words.happened, &words.state, &words.next}) {
          FillPlaceholder(*line, "{where}", where);
          FillPlaceholder(*line, "{other}", usbIds(other.ids));
          // The first boot product id is the one named as accepted here, whereas BootModeAdvice
          // lists the first two.
          FillPlaceholder(*line, "{first}", usbIds({kBootVendorId, g_bootProductIds[0]}));
        }
        return words;
      }
      // The last sentence is left empty on purpose: Filled looks only at the first, so the line
      // becomes the bare "Next: " opening and the advice is appended to it.
      FailureWords words = Filled({{"no controller in boot mode was found.", "未找到处于 BOOT 模式的手柄。"},
                                   {"none attached in boot mode, or not connected by USB.",
                                    "未以 BOOT 模式连接，或未通过 USB 连接。"},
                                   {"", ""}},
                                  set);
      words.next += BootModeAdvice(set);
      return words;
    }
    case PreflightOutcomeKind::FileNotOpened:
      return Filled({{"the image file could not be opened.", "无法打开升级文件。"},
                     kUntouched,
                     {"check the file's name and that this user may read it, then try again.",
                      "请检查文件名以及当前用户是否有读取权限，然后重试。"}},
                    set);
    case PreflightOutcomeKind::FileUnreadable:
      return Filled({{"the image file could not be read in full.", "无法完整读取升级文件。"}, kUntouched, regetImage},
                    set);
    case PreflightOutcomeKind::ImageRefused:
      return Filled({{"the file is not a complete image: it is shorter than its header announces.",
                      "此文件不是完整的升级文件：比文件头声明的短。"},
                     kUntouched, regetImage},
                    set);
    // In this case {image} stands for the image's product id, not its version as in the update's
    // words. Both ids are written in the same hex form so that the user can compare them, and only
    // the first line holds placeholders.
    case PreflightOutcomeKind::OtherProduct: {
      FailureWords words = Filled({{"the image is for product {image}, and this controller reports {controller}.",
                                    "此升级文件适用于产品 {image}，而此手柄报告的是 {controller}。"},
                                   kUntouched,
                                   {"get the image made for this controller from its maker.",
                                    "请从手柄厂商获取适用于此手柄的升级文件。"}},
                                  set);
      FillPlaceholder(words.happened, "{image}", FormatHexId(checked.ImageProductId()));
      FillPlaceholder(words.happened, "{controller}", FormatHexId(checked.controllerProductId));
      return words;
    }
    // The flash is called untouched because the worker does all the erasing and writing, and it
    // never ran.
    case PreflightOutcomeKind::WorkerNotStarted:
      return Filled({{"the update could not be started: the system gave it no thread.",
                      "无法启动升级：系统未能为其提供线程。"},
                     kUntouched,
                     {"close programs you do not need, then try again.", "请关闭不需要的程序，然后重试。"}},
                    set);
  }
  // Every kind named above returns by itself, so only a value the switch does not list gets here,
  // and it gets empty words.
  return {};
}

// Stands alone or follows an opening such as "Next: ", so it begins with a capital letter and
// carries no opening of its own. Its ids are already filled in when it returns.
std::string BootModeAdvice(TextSet set) {
  // "e7a3:c3a7", as lsusb writes a device's ids.
  const auto usbIds = [](std::uint16_t product) { return FormatHexId(kBootVendorId) + ":" + FormatHexId(product); };
  // Both ids share the boot vendor id and differ in the product. The list of boot product ids must
  // hold at least two entries for this to be valid.
  const std::string first = usbIds(g_bootProductIds[0]);
  const std::string second = usbIds(g_bootProductIds[1]);
  // The chosen language is copied into a string of its own because the placeholders are replaced
  // in place.
  std::string text(TextPair{"Put the controller in boot mode (its maker tells how) and connect it by USB. A controller "
                            "in boot mode shows as USB device {first} or {second}: in lsusb on Linux, in the Device "
                            "Manager on Windows.",
                            "请让手柄进入 BOOT 模式（方法请参阅手柄厂商的说明），并用 USB 线连接。处于 BOOT 模式的手柄"
                            "显示为 USB 设备 {first} 或 {second}：Linux 上见 lsusb 的输出，Windows 上见设备管理器。"}
                       .In(set));
  FillPlaceholder(text, "{first}", first);
  FillPlaceholder(text, "{second}", second);
  return text;
}

}  // namespace ombrix
