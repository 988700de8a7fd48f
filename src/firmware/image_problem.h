#pragma once
// What is wrong with an image file, one value for every place that looks at one: the file
// ports' reads, the description of a chosen file, the pre-flight check, the check of a
// download against its manifest entry, and the page. Each place meets only some of the kinds;
// the figures that go with a kind (the file's length, the product ids) travel beside it in the
// value that carries it (ImageDescription, PreflightOutcome). Its words for users, in both
// languages, are in manifest/refusal_texts.h; its stable word below.
#include <cstdint>

namespace ombrix {

enum class ImageProblem : std::uint8_t {
  None,          // nothing wrong: read in full, complete, matching
  NotOpened,     // it could not be opened: missing, access denied, held open by somebody else,
                 // refused by the browser (changed or removed since it was chosen)
  TooShort,      // fewer bytes than asked for could be read; of a whole file: not even the
                 // 28-byte header
  Unreadable,    // it opened and its header promised an image, but the image could not be read in
                 // full (a read error, or it changed while it was read)
  Incomplete,    // the header announces more payload bytes than the file holds
  TooLarge,      // larger than any image: its header announces more than kLargestImageFile, or a
                 // download is above kMaxManifestImageBytes
  OtherProduct,  // for another product than the controller reports (or the manifest entry names)
  OtherSize,     // not the length the manifest entry gives
  OtherDigest,   // not the file the manifest names (damaged, or replaced)
  OtherVersion,  // the header's version or beta is not the manifest entry's
};

// A stable lowercase word per kind, for JSON and the page: "none", "not-opened", "too-short",
// "unreadable", "incomplete", "too-large", "other-product", "other-size", "other-digest",
// "other-version". Never translated.
constexpr const char* ImageProblemWord(ImageProblem problem) {
  switch (problem) {
    case ImageProblem::None: return "none";
    case ImageProblem::NotOpened: return "not-opened";
    case ImageProblem::TooShort: return "too-short";
    case ImageProblem::Unreadable: return "unreadable";
    case ImageProblem::Incomplete: return "incomplete";
    case ImageProblem::TooLarge: return "too-large";
    case ImageProblem::OtherProduct: return "other-product";
    case ImageProblem::OtherSize: return "other-size";
    case ImageProblem::OtherDigest: return "other-digest";
    case ImageProblem::OtherVersion: return "other-version";
  }
  return "unreadable";
}

}  // namespace ombrix
