#pragma once
// Where the tool's message catalogs are: <folder of the program>/../share/locale, which is
// /usr/share/locale for /usr/bin/ombrix-update, and the folder the build stages them in for
// the program in the build tree. So a build runs in its language from any path, uninstalled.
#include <filesystem>

namespace ombrix::cli {

inline constexpr char kMessageDomain[] = "ombrix-update";

// Empty when the program's own path cannot be read.
std::filesystem::path CatalogFolder();

}  // namespace ombrix::cli
