// The catalog built into the program (Windows, which has no gettext): po/zh_CN.po compiled by
// msgfmt when the program is built, read here in the .mo layout. Chinese has a single plural
// form, so _n() takes the first form the catalog holds.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/translation/translate.h"

namespace ombrix::cli {

extern const unsigned char kChineseCatalog[];  // chinese_catalog.cpp, made at build time
extern const unsigned long kChineseCatalogSize;

namespace {

constexpr std::uint32_t kMagic = 0x950412de;  // written in the byte order of the machine that made it

// Set once, before any other thread starts, and only read afterwards.
bool g_translating = false;

std::uint32_t Word(std::size_t offset) {
  std::uint32_t value = 0;
  if (offset + 4 > kChineseCatalogSize) return 0;
  std::memcpy(&value, kChineseCatalog + offset, 4);  // msgfmt here and Windows are little-endian
  return value;
}

// The string at `table`'s entry `index`; empty when it lies outside the catalog.
std::string_view Entry(std::uint32_t table, std::uint32_t index) {
  const std::uint32_t length = Word(table + 8 * index);
  const std::uint32_t offset = Word(table + 8 * index + 4);
  if (offset >= kChineseCatalogSize || length > kChineseCatalogSize - offset) return {};
  return {reinterpret_cast<const char*>(kChineseCatalog) + offset, length};
}

// The translation of `key` (for plurals "singular\0plural"), or nullptr. msgfmt sorts the
// originals by their bytes, so a binary search finds it.
const char* Lookup(std::string_view key) {
  if (!g_translating) return nullptr;
  const std::uint32_t count = Word(8), originals = Word(12), translations = Word(16);
  std::uint32_t low = 0, high = count;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const std::string_view original = Entry(originals, middle);
    const int order = original.compare(key);
    if (order == 0) {
      const std::string_view translated = Entry(translations, middle);
      return translated.empty() ? nullptr : translated.data();
    }
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return nullptr;
}

}  // namespace

TextSet StartTranslation(TextSet language) {
  if (language != TextSet::Chinese) return TextSet::English;
  g_translating = Word(0) == kMagic && Word(8) > 0;
  return g_translating ? language : TextSet::English;
}

const char* _(const char* text) {
  const char* translated = Lookup(text);
  return translated != nullptr ? translated : text;
}

const char* _n(const char* singular, const char* plural, unsigned long count) {
  std::string key(singular);
  key.push_back('\0');
  key += plural;
  if (const char* translated = Lookup(key)) return translated;  // the first form, up to its NUL
  return count == 1 ? singular : plural;
}

}  // namespace ombrix::cli
