// The catalog through the C library's gettext: the one file that knows libintl.
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

constexpr char kMessageDomain[] = "ombrix-update";

// Where the tool's message catalogs are: <folder of the program>/../share/locale, which is
// /usr/share/locale for /usr/bin/ombrix-update, and the folder the build stages them in for
// the program in the build tree. So a build runs in its language from any path, uninstalled.
// Empty when the program's own path cannot be read.
std::filesystem::path CatalogFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return (program.parent_path() / ".." / "share" / "locale").lexically_normal();
}

// Set once, before any other thread starts, and only read afterwards.
bool g_translating = false;

// `category` from the environment; C.UTF-8 when that names no locale generated here.
void TakeLocale(int category) {
  const char* taken = std::setlocale(category, "");
  if (taken == nullptr || std::strcmp(taken, "C") == 0) std::setlocale(category, "C.UTF-8");
}

}  // namespace

TextSet StartTranslation(TextSet language) {
  if (language != TextSet::Chinese) return TextSet::English;
  const std::filesystem::path folder = CatalogFolder();
  if (folder.empty()) return TextSet::English;
  // The language is decided already (cli/language.h, by the rules gettext follows), and the
  // catalog is asked for by name. A message locale that is chosen but not generated on this
  // machine would leave the C library in "C", where it ignores every catalog, and the user
  // with the dialog's texts in Chinese and ours in English: C.UTF-8 is always there. The
  // characters follow too, or the C library's own messages (strerror) would come out as '?'.
  // Numbers keep their decimal point whatever the locale: LC_NUMERIC is left alone.
  TakeLocale(LC_MESSAGES);
  TakeLocale(LC_CTYPE);
  setenv("LANGUAGE", "zh_CN", 1);
  if (bindtextdomain(kMessageDomain, folder.c_str()) == nullptr) return TextSet::English;
  bind_textdomain_codeset(kMessageDomain, "UTF-8");
  // An installed catalog answers the empty text with its header.
  g_translating = *dgettext(kMessageDomain, "") != '\0';
  return g_translating ? language : TextSet::English;
}

const char* _(const char* text) { return g_translating ? dgettext(kMessageDomain, text) : text; }

const char* _n(const char* singular, const char* plural, unsigned long count) {
  if (g_translating) return dngettext(kMessageDomain, singular, plural, count);
  return count == 1 ? singular : plural;
}

}  // namespace ombrix::cli
