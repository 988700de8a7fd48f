// The version line: the program's name, version and the source revision it was built from.
#include "shared/build_info.h"

namespace ombrix {

const char kProgramVersion[] = OMBRIX_VERSION;

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + kProgramVersion + " (revision " + kSourceRevision + ")";
}

}  // namespace ombrix
