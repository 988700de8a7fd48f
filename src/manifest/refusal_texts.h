#pragma once
// Why a manifest or an image is refused, for the user, in both languages: one table that
// ombrix-update and the page both read. Each text is a clause without a final stop, for the
// front end's own sentence around it ("The image x.dat is refused: %s.").
#include <string_view>

#include "manifest/image_check.h"
#include "texts/localized_texts.h"

namespace ombrix {

// Why an image is refused, as a clause: the kinds CheckImage and ImageForEntry give, and the
// file's own (not opened, not read in full).
std::string_view ImageProblemText(ImageProblem problem, TextSet set);

}  // namespace ombrix
