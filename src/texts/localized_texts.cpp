// The dialog's 19 texts in Chinese and English, by index, as the resource script carries them.
#include "texts/localized_texts.h"

#include <array>

namespace ombrix {
namespace {

// Index i is resource 129 + i.
constexpr std::array<std::string_view, kLocalizedTextCount> kChinese{
    "搜索",
    "更新",
    "正在更新固件,是否立即停止？",
    "文件类型中显示的内容",
    "升级成功。",
    "升级新固件",
    "Ombrix Update v2.31",
    "固件更新失败",
    "正在搜索蓝牙设备",
    "警告",
    "打开蓝牙设备错误",
    "固件更新失败,请将手柄工作在 BOOT 模式",
    "USB 升级",
    "请升级到最新版本",
    "1. 插入 USB 线\r\n\r\n2. 点击 \"USB 升级\" 按钮，选择升级文件。",
    "当前版本为",
    "* If anything wrong. Hold START 8 seconds can reset controller. You can try to update firmware again",
    "固件不匹配！",
    "固件版本: ",
};

// Index i is resource 238 + i.
constexpr std::array<std::string_view, kLocalizedTextCount> kEnglish{
    "Search",
    "Update",
    "The new firmware is updating,and it is turned off",
    "File type",
    "Firmware upgraded!",
    "New firmware",
    "Ombrix Update v2.31",
    "Firmware update failure",
    "Searching for Bluetooth devices",
    "warning",
    "Open bluetooth error",
    "Firmware update failure, please handle work in BOOT mode",
    "USB Update",
    "1.connect to PC via USB cable\r\n\r\n2. Click \"USB Update\" button and select firmware file.",
    "1.connect to PC via USB cable\r\n\r\n2. Click \"USB Update\" button and select firmware file.",
    "and current is",
    "* If anything wrong. Hold START 8 seconds can reset controller. You can try to update firmware again",
    "The Firmware not recognized!",
    "Firmware Version: ",
};

}  // namespace

// The view points into a string literal, so it stays valid for the whole run and callers may keep
// it. Index 12 is the update button in both sets: resource 141 in Chinese, 250 in English.
std::string_view LocalizedText(TextSet set, int index) {
  // Checked while still signed: -1 cast to size_t would become a huge index. One bound serves both
  // tables because both are declared with kLocalizedTextCount; a table given fewer texts would
  // still compile and end in empty views.
  if (index < 0 || index >= kLocalizedTextCount) return {};
  // Any set other than Chinese reads the English table.
  return set == TextSet::Chinese ? kChinese[static_cast<std::size_t>(index)]
                                 : kEnglish[static_cast<std::size_t>(index)];
}

}  // namespace ombrix
