// The page's own labels, in both text sets. The dialog's texts (title, hint, the update
// button, every message and result) are not here: they come from the core's text table.
// {name} marks a figure filled in by the page.
const englishLabels = {
  appName: 'Ombrix Update',
  imageHeading: 'Firmware image',
  chooseImage: 'Choose a firmware image (.dat)',
  dropHint: 'or drop the file here',
  sampleImage: 'Use the sample image (2.31)',
  labelFile: 'File',
  labelVersion: 'Version',
  labelBeta: 'Beta',
  labelSize: 'Image size',
  labelProduct: 'Product id',
  labelComplete: 'Complete',
  betaNone: 'none (release)',
  bytes: '{count} bytes',
  complete: 'yes: the file holds all {needed} bytes its header announces',
  incomplete: 'no: the header announces {needed} bytes, the file has {size}; it will be refused',
  imageShort: 'This file is shorter than an image header (28 bytes): it is not a firmware image.',
  imageUnreadable: 'This file cannot be read.',
  controllerHeading: 'Controller',
  connect: 'Connect controller',
  controllerReady: 'A controller in boot mode is connected.',
  controllerMissing: 'No controller in boot mode. Connect it by USB in boot mode, then press "Connect controller".',
  controllerDenied: 'The browser could not open the controller. On Linux, give your user access to it with the udev rule packaging/70-ombrix-update.rules (see the README), then unplug and re-plug the controller and press "Connect controller".',
  reconnect: 'The controller restarted and the browser did not hand it back. Press "Connect controller" and choose it again.',
  simulated: 'Simulated controller: this page updates a controller simulated in the page. Nothing is sent to real hardware.',
  updateHeading: 'Update',
  progressLabel: 'Progress',
  figures: '{percent} % · block {done} of {total} · {rate} · {left} left',
  figuresStart: '{percent} % · block {done} of {total}',
  rate: '{value} KB/s',
  seconds: '{value} s',
  resultLabel: 'Result:',
  ok: 'OK',
  cancel: 'Cancel',
  noWebHid: 'This browser cannot reach USB devices (it has no WebHID). Open this page in Chrome or Edge on Windows, macOS, Linux or ChromeOS.',
  insecure: 'This page must be opened over HTTPS (or from localhost) to reach USB devices.',
  loadFailed: 'The page could not load its program. Reload the page.',
  programStopped: 'The page\'s program stopped. Reload the page; if an update was running, run it again.',
};

const chineseLabels = {
  appName: 'Ombrix Update',
  imageHeading: '固件文件',
  chooseImage: '选择固件文件 (.dat)',
  dropHint: '或将文件拖放到此处',
  sampleImage: '使用示例固件 (2.31)',
  labelFile: '文件',
  labelVersion: '版本',
  labelBeta: '测试版',
  labelSize: '固件大小',
  labelProduct: '产品 ID',
  labelComplete: '完整',
  betaNone: '无（正式版）',
  bytes: '{count} 字节',
  complete: '是：文件包含文件头所述的全部 {needed} 字节',
  incomplete: '否：文件头声明 {needed} 字节，文件只有 {size} 字节；将被拒绝',
  imageShort: '此文件比固件文件头（28 字节）还短，不是固件文件。',
  imageUnreadable: '无法读取此文件。',
  controllerHeading: '手柄',
  connect: '连接手柄',
  controllerReady: '已连接处于 BOOT 模式的手柄。',
  controllerMissing: '未找到处于 BOOT 模式的手柄。请用 USB 线连接 BOOT 模式的手柄，然后点击“连接手柄”。',
  controllerDenied: '浏览器无法打开手柄。在 Linux 上，请用 udev 规则 packaging/70-ombrix-update.rules 为当前用户授予访问权限（见 README），然后重新插拔手柄并点击“连接手柄”。',
  reconnect: '手柄已重启，但浏览器没有重新提供它。请点击“连接手柄”并再次选择它。',
  simulated: '模拟手柄：此页面更新的是页面内模拟的手柄，不会向真实硬件发送任何数据。',
  updateHeading: '升级',
  progressLabel: '进度',
  figures: '{percent} % · 第 {done} / {total} 块 · {rate} · 剩余 {left}',
  figuresStart: '{percent} % · 第 {done} / {total} 块',
  rate: '{value} KB/秒',
  seconds: '{value} 秒',
  resultLabel: '结果：',
  ok: '确定',
  cancel: '取消',
  noWebHid: '此浏览器无法访问 USB 设备（不支持 WebHID）。请在 Windows、macOS、Linux 或 ChromeOS 上用 Chrome 或 Edge 打开此页面。',
  insecure: '此页面必须通过 HTTPS（或 localhost）打开才能访问 USB 设备。',
  loadFailed: '页面无法加载其程序，请重新加载页面。',
  programStopped: '页面的程序已停止。请重新加载页面；如果升级正在进行，请重新升级。',
};

// The labels of one set: chinese true gives the Chinese ones.
export function pageTexts(chinese) {
  return chinese ? chineseLabels : englishLabels;
}

// A label with its {name} figures filled in.
export function fill(text, figures) {
  return text.replace(/\{(\w+)\}/g, (whole, name) => (name in figures ? String(figures[name]) : whole));
}
