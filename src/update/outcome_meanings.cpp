// The meanings of outcomes and refusals in English and Chinese, beside the fixed result texts.
#include "update/outcome_meanings.h"

#include <cstdio>
#include <string>

#include "firmware/number_text.h"
#include "texts/text_pair.h"

namespace ombrix {
namespace {

// {address} is the block's flash address, {after} and {image} the versions.
TextPair UpdateTexts(UpdateOutcomeKind kind) {
  // There is no default case, so a compiler that checks enum switches can point out a kind added
  // without its words. A placeholder written here must be one OutcomeMeaning fills, spelled the
  // same in both languages.
  switch (kind) {
    case UpdateOutcomeKind::Success: return {"the update succeeded", "升级成功"};
    case UpdateOutcomeKind::InitializationRefused:
      return {"update failed: the boot loader refused to start", "升级失败：引导程序拒绝开始升级"};
    case UpdateOutcomeKind::BlockFailed:
      return {"update failed: the block at {address} could not be written", "升级失败：无法写入地址 {address} 处的块"};
    case UpdateOutcomeKind::VerifyMismatch:
      return {"update failed: the block at {address} differs after writing", "升级失败：地址 {address} 处的块校验不一致"};
    case UpdateOutcomeKind::ImageUnreadable:
      return {"update failed: the image could not be read in full", "升级失败：无法完整读取升级文件"};
    case UpdateOutcomeKind::NotBack:
      return {"update failed: the controller did not come back after its restart", "升级失败：手柄重启后未重新连接"};
    case UpdateOutcomeKind::VersionMismatch:
      return {"update failed: other version ({after} -> {image})", "升级失败：版本不符（{after} → {image}）"};
    // Empty in both languages, so OutcomeMeaning returns an empty string for this kind and a
    // caller has to expect that.
    case UpdateOutcomeKind::NoController: return {"", ""};
    case UpdateOutcomeKind::EndRefused:
      return {"update failed: the boot loader did not accept the end of the update", "升级失败：引导程序未接受升级结束命令"};
    case UpdateOutcomeKind::SeveralControllers:
      return {"update failed: more than one controller in boot mode answered after the restart",
              "升级失败：重启后有多个处于 BOOT 模式的手柄应答，无法确定哪一个是刚升级的手柄"};
  }
  // Reached only by a value that matches no case above; it still yields a sentence instead of
  // running off the end of the function.
  return {"update failed", "升级失败"};
}

}  // namespace

// The low 16 bits are the version in hundredths, the high 16 bits a beta number, left out when
// zero. 0x00020069 splits into 0x0069 = 105 hundredths and beta 2, so " beta 2" follows the
// formatted number.
std::string VersionInWords(std::uint32_t value, TextSet set) {
  std::string text = FormatHundredths(static_cast<std::uint16_t>(value & 0xFFFFu));
  if (const unsigned beta = value >> 16; beta != 0)
    text += (set == TextSet::Chinese ? " 测试版 " : " beta ") + std::to_string(beta);
  return text;
}

// Takes the sentence for the kind, then tries all three placeholders whatever the kind, so a text
// may use any of them without a change here.
std::string OutcomeMeaning(const UpdateOutcome& outcome, TextSet set) {
  std::string text(UpdateTexts(outcome.kind).In(set));
  char address[16];
  // At least six hex digits, zero-padded: 0x2000 becomes 0x002000. A full 32-bit value takes eight
  // digits, which with the prefix and the terminator is 11 of the 16 bytes.
  std::snprintf(address, sizeof address, "0x%06x", static_cast<unsigned>(outcome.address));
  FillPlaceholder(text, "{address}", address);
  FillPlaceholder(text, "{after}", VersionInWords(outcome.versionAfter, set));
  FillPlaceholder(text, "{image}", VersionInWords(outcome.imageVersion, set));
  return text;
}

// The lambda lets each case return its pair directly while the language is chosen once, at the
// end.
std::string PreflightMeaning(PreflightOutcomeKind kind, TextSet set) {
  const TextPair texts = [kind]() -> TextPair {
    switch (kind) {
      case PreflightOutcomeKind::Started:
      // Neither kind stopped the update, so there is nothing to say.
      case PreflightOutcomeKind::Passed: return {"", ""};
      case PreflightOutcomeKind::WorkerNotStarted: return {"the update could not be started", "无法启动升级"};
      case PreflightOutcomeKind::NoController: return {"no controller in boot mode", "未找到处于 BOOT 模式的手柄"};
      case PreflightOutcomeKind::FileNotOpened: return {"the image could not be opened", "无法打开升级文件"};
      case PreflightOutcomeKind::FileUnreadable: return {"the image could not be read in full", "无法完整读取升级文件"};
      case PreflightOutcomeKind::ImageRefused: return {"the image is not complete", "升级文件不完整"};
      case PreflightOutcomeKind::OtherProduct: return {"the image is for another product", "升级文件属于其他产品"};
      case PreflightOutcomeKind::Cancelled: return {"cancelled", "已取消"};
      case PreflightOutcomeKind::NothingChosen: return {"no image chosen", "未选择升级文件"};
      case PreflightOutcomeKind::UpdateRunning: return {"an update is running", "正在升级"};
    }
    return {"not updated", "未升级"};
  }();
  return std::string(texts.In(set));
}

// Started and Passed have empty meanings and would leave the bare prefix, so this suits only kinds
// that ended without an update.
std::string NotUpdatedMeaning(PreflightOutcomeKind kind, TextSet set) {
  return (set == TextSet::Chinese ? "未升级：" : "not updated: ") + PreflightMeaning(kind, set);
}

}  // namespace ombrix
