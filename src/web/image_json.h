#pragma once
// What the page shows of a chosen image before any controller is connected: the image's
// description (update/image_description.h) as the page reads it.
#include <string>

#include "update/image_description.h"

namespace ombrix::web {

// One JSON object:
//   {"read":"ok","headerSize":28,"fileSize":65564,"neededSize":65564,"version":"2.31","beta":0,
//    "imageSize":65536,"blocks":16,"productId":"c3be","complete":true}
// "problem" is what the update would refuse it for (ImageProblemWord: "none", "not-opened",
// "too-short", "incomplete", "too-large"), beside every "read".
// "read" is "ok", "short" (shorter than the header: only headerSize and fileSize follow),
// "too-large" (its header announces more than any image holds, kLargestImageFile: fileSize and
// "largest" follow; the update will not read it) or "unreadable" (nothing follows). complete: the file holds the header and all imageSize bytes,
// neededSize of them. Versions as the dialog shows them (two decimals), the product id in
// lowercase hexadecimal, at least four digits.
std::string ImageJson(const ImageDescription& image);

}  // namespace ombrix::web
