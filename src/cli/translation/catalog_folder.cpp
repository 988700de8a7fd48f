// The message catalogs' folder, found from the running program's own path.
#include "cli/translation/catalog_folder.h"

#include <system_error>

namespace ombrix::cli {

std::filesystem::path CatalogFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return (program.parent_path() / ".." / "share" / "locale").lexically_normal();
}

}  // namespace ombrix::cli
