// The JSON the page shows for a chosen image: how it read, its header's figures, whether it fits.
#include "web/image_json.h"

#include <nlohmann/json.hpp>

#include "shared/version_text.h"

namespace ombrix::web {

std::string ImageJson(const ImageDescription& image) {
  nlohmann::json json;
  switch (image.read) {
    case ImageProblem::NotOpened:
      json = {{"read", "unreadable"}};
      break;
    case ImageProblem::TooShort:
      json = {{"read", "short"}, {"headerSize", kFirmwareHeaderSize}, {"fileSize", image.fileSize}};
      break;
    default:  // the header read; the description tells the rest
      if (image.Problem() == ImageProblem::TooLarge) {
        // The update would not take it: say so before anyone connects a controller.
        json = {{"read", "too-large"}, {"fileSize", image.fileSize}, {"largest", kLargestImageFile}};
        break;
      }
      json = {
          {"read", "ok"},
          {"headerSize", kFirmwareHeaderSize},
          {"fileSize", image.fileSize},
          {"neededSize", image.NeededSize()},
          {"version", FormatVersion(image.header.version)},
          {"beta", std::uint16_t{image.header.beta}},
          {"imageSize", image.PayloadSize()},
          {"blocks", image.Blocks()},
          {"productId", FormatId(image.header.productId)},
          {"complete", image.Complete()},
      };
      break;
  }
  json["problem"] = ImageProblemWord(image.Problem());
  return json.dump();
}

}  // namespace ombrix::web
