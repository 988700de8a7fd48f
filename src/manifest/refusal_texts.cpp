// The table of why a manifest or an image is refused, in English and Chinese.
#include "manifest/refusal_texts.h"

#include <string>

#include "firmware/firmware_header.h"
#include "manifest/firmware_manifest.h"
#include "manifest/manifest_limits.h"
#include "texts/text_pair.h"

namespace ombrix {
namespace {

// The size's range is filled in where {from} and {to} stand, the earlier entry where {other}.
TextPair ProblemTexts(ManifestProblem problem) {
  switch (problem) {
    case ManifestProblem::None: return {"", ""};
    case ManifestProblem::NotJson: return {"is not valid JSON", "不是有效的 JSON"};
    case ManifestProblem::NotJsonObject: return {"must be a JSON object", "必须是 JSON 对象"};
    case ManifestProblem::NotObject: return {"must be an object", "必须是对象"};
    case ManifestProblem::NotString: return {"must be a string", "必须是字符串"};
    case ManifestProblem::NotArray: return {"must be an array", "必须是数组"};
    case ManifestProblem::Required: return {"is required", "是必填字段，不能缺少"};
    case ManifestProblem::ProductId:
      return {"must be 1 to 8 hex digits, such as c3be", "必须是 1 至 8 位十六进制数，如 c3be"};
    case ManifestProblem::Version:
      return {"must be a version such as 2.31 (at most 655.35)", "必须是 2.31 这样的版本号（最大为 655.35）"};
    case ManifestProblem::Beta: return {"must be a whole number from 0 to 65535", "必须是 0 至 65535 之间的整数"};
    case ManifestProblem::Size:
      return {"must be a whole number of bytes from {from} to {to}", "必须是 {from} 至 {to} 之间的字节数"};
    case ManifestProblem::FileEmpty: return {"must not be empty", "不能为空"};
    case ManifestProblem::FileOutside:
      return {"must be a path relative to the manifest, without empty, \".\" or \"..\" parts",
              "必须是相对于固件清单所在文件夹的路径，路径中的每一段都不能为空，也不能是 . 或 .."};
    case ManifestProblem::FileCharacters:
      return {"may hold only letters, digits, '/', '.', '_', '-', '+' and '~'",
              "只能包含字母、数字和 / . _ - + ~ 这些字符"};
    case ManifestProblem::FileEndsInDot:
      return {"must not have a part that ends in a dot", "路径中的任何一段都不能以 . 结尾"};
    case ManifestProblem::FileDeviceName:
      return {"must not have a part named as a Windows device (con, prn, aux, nul, com0-9, lpt0-9)",
              "路径中的任何一段都不能是 Windows 设备名（con、prn、aux、nul、com0-9、lpt0-9）"};
    case ManifestProblem::Sha256: return {"must be 64 hex digits", "必须是 64 位十六进制数"};
    case ManifestProblem::SameVersion:
      return {"names the same product id and version as {other}", "与 {other} 的产品 ID 和版本相同"};
  }
  return {"cannot be used", "无法使用"};
}

}  // namespace

std::string ManifestError::ProblemText(TextSet set) const {
  // Every clause goes through all three fills, though only Size has {from} and {to} and only
  // SameVersion has {other}.
  std::string text(ProblemTexts(problem).In(set));
  // The range follows CheckImage, which refuses a file below the header's size as TooShort and one
  // above the limit as TooLarge; a file of exactly either length passes those two tests.
  FillPlaceholder(text, "{from}", std::to_string(kFirmwareHeaderSize));
  FillPlaceholder(text, "{to}", std::to_string(kMaxManifestImageBytes));
  FillPlaceholder(text, "{other}", other);
  return text;
}

// English puts the field first with a colon; Chinese makes it the sentence's subject, and the
// document as a whole is 文件.
std::string ManifestError::Text(TextSet set) const {
  // The space parts the field's Latin name from the Chinese after it; 文件 needs none, so NotJson
  // for the whole document gives 文件不是有效的 JSON.
  if (set == TextSet::Chinese) return (field.empty() ? std::string("文件") : field + " ") + ProblemText(set);
  // English names no subject for the whole document: NotJson gives just "is not valid JSON", for
  // the caller's sentence to complete.
  return field.empty() ? ProblemText(set) : field + ": " + ProblemText(set);
}

std::string_view ImageProblemText(ImageProblem problem, TextSet set) {
  const auto texts = [&]() -> TextPair {
    switch (problem) {
      case ImageProblem::None: return {"it matches the manifest", "文件与固件清单相符"};
      case ImageProblem::TooLarge: return {"it is larger than any firmware image", "文件超过了升级文件的最大长度"};
      case ImageProblem::OtherSize: return {"its length is not the one the manifest gives", "文件长度与固件清单不符"};
      case ImageProblem::OtherDigest:
        return {"its SHA-256 is not the one the manifest gives", "文件与固件清单所列的不同（SHA-256 不符）"};
      case ImageProblem::TooShort: return {"it is shorter than an image header", "文件比升级文件的文件头还短"};
      case ImageProblem::Incomplete: return {"it is shorter than its header announces", "文件比文件头标明的长度短"};
      case ImageProblem::NotOpened: return {"it cannot be opened", "无法打开文件"};
      case ImageProblem::Unreadable: return {"it could not be read in full", "无法完整读取文件"};
      case ImageProblem::OtherProduct:
        return {"its header names another product id than the manifest", "文件头中的产品 ID 与固件清单不符"};
      case ImageProblem::OtherVersion:
        return {"its header names another version than the manifest", "文件头中的版本与固件清单不符"};
    }
    return {"it does not match the manifest", "文件与固件清单不符"};
  }();
  return texts.In(set);
}

}  // namespace ombrix
