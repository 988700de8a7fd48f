#pragma once
// What the page shows of a chosen image before any controller is connected: its header and
// whether the file holds all the header announces (the update refuses a file that does not).
#include <filesystem>
#include <string>

#include "ports/image_file.h"

namespace ombrix::web {

// One JSON object:
//   {"read":"ok","fileSize":65564,"neededSize":65564,"version":"2.31","beta":0,
//    "imageSize":65536,"productId":"c3be","complete":true}
// "read" is "ok", "short" (shorter than the 28-byte header: only fileSize follows),
// "too-large" (longer than any image, kLargestImageFile: fileSize and "largest" follow; the
// update will not read it) or "unreadable" (nothing follows). neededSize is the header plus
// imageSize: complete when the file has at least that many bytes. Versions as the dialog shows them (two decimals), the
// product id in lowercase hexadecimal, at least four digits.
std::string DescribeImage(ImageFile& imageFile, const std::filesystem::path& path);

}  // namespace ombrix::web
