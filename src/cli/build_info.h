#pragma once
// What this build is: the program's version and the source revision it was built from.
#include <string>
#include <string_view>

namespace ombrix::cli {

// The commit the build was made from: twelve hex digits, "-dirty" when the checkout had
// changes, or "unknown" (a source archive that does not say). Written at build time.
extern const char kSourceRevision[];

// The line --version prints: "ombrix-update 1.0.0.1 (revision 9fa33c6d1e2f)".
std::string VersionLine(std::string_view program);

}  // namespace ombrix::cli
