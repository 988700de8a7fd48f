#pragma once
// What this build is: the program's version and the source revision it was built from.
#include <string>
#include <string_view>

namespace ombrix {

// The commit the build was made from: its id in hex (twelve digits from a checkout, "-dirty"
// when the checkout had changes; as `git archive` abbreviated it in an archive), or "unknown"
// (a copy that does not say). Written at build time.
extern const char kSourceRevision[];

// The program's version: "1.0.0.1".
extern const char kProgramVersion[];

// The line --version prints: "ombrix-update 1.0.0.1 (revision 9fa33c6d1e2f)".
std::string VersionLine(std::string_view program);

}  // namespace ombrix
