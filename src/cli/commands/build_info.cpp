/*
 * Builds the version line; OMBRIX_VERSION must be a string literal, joined at compile time.
 */
#include "cli/commands/build_info.h"

namespace ombrix::cli {

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " OMBRIX_VERSION " (revision " + kSourceRevision + ")";
}

}  // namespace ombrix::cli
