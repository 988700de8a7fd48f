// The resources of both builds of update.exe: what is there, in which language, and byte for
// byte the dialog template, the texts, the manifest, the version and the icon.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>

#include "platform/win32/utf8.h"
#include "texts/localized_texts.h"
#include "win/dialog/pe_resources.h"

namespace ombrix::testing {
namespace {

// The numbers Windows gives its standard resource types, in the 16-bit form that ResourceId
// compares.
constexpr std::uint16_t kIcon = 3, kDialog = 5, kString = 6, kGroupIcon = 14, kVersion = 16, kManifest = 24;

struct Build {
  const char* name;
  const char* path;
  std::uint16_t machine;
  std::uint16_t magic;
};

// Lets GoogleTest print the build's name in a failure in place of the bytes of the struct.
void PrintTo(const Build& build, std::ostream* os) { *os << build.name; }

class ReleaseResources : public ::testing::TestWithParam<Build> {
 protected:
  // Runs before each test, so each one reads the file anew. A failed ASSERT here keeps the test
  // body from running on an empty image.
  void SetUp() override {
    auto read = ReadPeImage(GetParam().path);
    ASSERT_TRUE(read) << GetParam().path << " is missing or not a PE file (build the win32 and win64 trees)";
    image = std::move(*read);
  }
  // Throws because ASSERT works just in functions that return void; GoogleTest reports the
  // exception as a failure. The reference points into image and lasts as long as the fixture.
  const PeResource& Get(std::uint16_t type, std::uint16_t name) {
    const PeResource* resource = FindResource(image, type, name);
    if (!resource) throw std::runtime_error("resource missing");
    return *resource;
  }
  PeImage image;
};

// UTF-8 -> UTF-16, for comparing with the table of texts.
std::u16string Utf16(std::string_view utf8) {
  std::wstring wide;
  EXPECT_TRUE(WideFromUtf8(utf8, wide));
  // wchar_t has 16 bits on Windows, so copying unit by unit keeps surrogate pairs intact.
  return std::u16string(wide.begin(), wide.end());
}

// An extended dialog template as the dialog manager reads it.
class TemplateWriter {
 public:
  void U8(std::uint8_t v) { bytes.push_back(v); }
  // Low byte first, written out by hand so that the result matches the stored bytes.
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Text(std::u16string_view text) {
    for (char16_t c : text) U16(c);
    U16(0);
  }
  // Pads relative to the start of the vector, so the template must begin at byte 0.
  void Align4() {
    while (bytes.size() % 4) U8(0);
  }
  std::vector<std::uint8_t> bytes;
};

struct TemplateControl {
  std::uint32_t id;
  // The template stores the two forms differently: a number follows a 0xFFFF mark, a name is
  // written as text.
  std::variant<std::uint16_t, std::u16string> windowClass;  // ordinal 0x80 button, 0x82 static
  std::u16string text;
  std::uint32_t style;
  std::int16_t x, y, cx, cy;
};

std::vector<std::uint8_t> ExpectedDialogTemplate() {
  const TemplateControl controls[] = {
      {1003, u"msctls_progress32", u"", 0x50800000, 7, 7, 197, 14},
      {1007, std::uint16_t{0x0080}, u"USB_Update", 0x50010000, 7, 109, 197, 22},
      {0xFFFFFFFF, std::uint16_t{0x0082}, u"Firmware upgraded!", 0x50020001, 59, 91, 85, 12},
      {1008, std::uint16_t{0x0082}, u"静态", 0x50020000, 7, 25, 197, 55},
  };
  TemplateWriter w;
  w.U16(1);
  // 0xFFFF after the version marks the extended form of the template, which has help ids and a
  // 32-bit control id.
  w.U16(0xFFFF);
  w.U32(0);           // help id
  w.U32(0x00040000);  // WS_EX_APPWINDOW
  w.U32(0x90C800C0);
  // The number of controls, which must be changed together with the table above.
  w.U16(4);
  for (int v : {0, 0, 211, 138}) w.U16(static_cast<std::uint16_t>(v));
  w.U16(0);  // no menu
  w.U16(0);  // default class
  w.Text(u"s");
  w.U16(9);  // points
  w.U16(0);  // weight
  w.U8(0);   // italic
  w.U8(1);   // DEFAULT_CHARSET
  w.Text(u"宋体");
  for (const TemplateControl& c : controls) {
    // Controls start on a multiple of 4. Header, title and font take 46 bytes, so the first one
    // starts at 48. Padding comes before a control and not after it, so the last one is followed
    // by none.
    w.Align4();
    w.U32(0);  // help id
    w.U32(0);  // extended style
    w.U32(c.style);
    for (std::int16_t v : {c.x, c.y, c.cx, c.cy}) w.U16(static_cast<std::uint16_t>(v));
    // The id has 32 bits here, so the label that is never addressed carries 0xFFFFFFFF, which is
    // -1.
    w.U32(c.id);
    if (const auto* ordinal = std::get_if<std::uint16_t>(&c.windowClass)) {
      w.U16(0xFFFF);
      w.U16(*ordinal);
    } else {
      w.Text(std::get<std::u16string>(c.windowClass));
    }
    w.Text(c.text);
    w.U16(0);  // no creation data
  }
  return w.bytes;
}

TEST_P(ReleaseResources, IsAWindowsGuiProgramOfItsMachine) {
  EXPECT_EQ(image.machine, GetParam().machine);
  EXPECT_EQ(image.magic, GetParam().magic);
  EXPECT_EQ(image.subsystem, 2) << "Windows GUI";
}

TEST_P(ReleaseResources, HoldsExactlyTheProgramsResourcesAllChineseButTheManifest) {
  std::set<std::uint16_t> types;
  for (const PeResource& resource : image.resources) {
    ASSERT_TRUE(std::holds_alternative<std::uint16_t>(resource.type));
    const std::uint16_t type = std::get<std::uint16_t>(resource.type);
    types.insert(type);
    // 0x0409 is US English and 0x0804 is Simplified Chinese.
    EXPECT_EQ(resource.language, type == kManifest ? 0x0409 : 0x0804) << "type " << type;
  }
  // Comparing whole sets makes an added type fail as well as a missing one.
  EXPECT_EQ(types, (std::set<std::uint16_t>{kIcon, kDialog, kString, kGroupIcon, kVersion, kManifest}));
  EXPECT_NE(FindResource(image, kDialog, 102), nullptr);
  EXPECT_NE(FindResource(image, kGroupIcon, 152), nullptr);
  EXPECT_NE(FindResource(image, kManifest, 1), nullptr);
}

TEST_P(ReleaseResources, DialogTemplate102IsExactlyAsDesigned) {
  EXPECT_EQ(Get(kDialog, 102).data, ExpectedDialogTemplate());
}

TEST_P(ReleaseResources, StringTableHoldsBothTextSetsAndNothingElse) {
  std::map<int, std::u16string> strings;
  for (const PeResource& resource : image.resources) {
    if (resource.type != ResourceId{kString}) continue;
    // The name of a string resource is its block number, counted from 1. Block 16, entry 10 is
    // therefore string 15 * 16 + 10 = 250.
    const int block = std::get<std::uint16_t>(resource.name);
    std::size_t at = 0;
    // A block holds 16 strings without ids, and an unused place is still there as a length of 0.
    // All 16 must be stepped through to keep the numbering right.
    for (int entry = 0; entry < 16; ++entry) {
      // Checked before the length is read, and again below before the text is, since the vector is
      // indexed without checks.
      ASSERT_LE(at + 2, resource.data.size());
      const std::size_t length = resource.data[at] | (resource.data[at + 1] << 8);
      ASSERT_LE(at + 2 + 2 * length, resource.data.size());
      std::u16string text;
      for (std::size_t k = 0; k < length; ++k) {
        text += static_cast<char16_t>(resource.data[at + 2 + 2 * k] | (resource.data[at + 3 + 2 * k] << 8));
      }
      // Unused places are left out, so the comparison at the end sees just the real strings.
      if (length) strings[(block - 1) * 16 + entry] = text;
      at += 2 + 2 * length;
    }
  }
  std::map<int, std::u16string> expected;
  for (int index = 0; index < kLocalizedTextCount; ++index) {
    expected[kChineseFirstId + index] = Utf16(LocalizedText(TextSet::Chinese, index));
    expected[kEnglishFirstId + index] = Utf16(LocalizedText(TextSet::English, index));
  }
  EXPECT_EQ(strings, expected);
}

TEST_P(ReleaseResources, ManifestRunsAsInvokerDpiAwareWithoutCommonControls6) {
  const std::vector<std::uint8_t>& data = Get(kManifest, 1).data;
  const std::string manifest(data.begin(), data.end());
  EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos);
  // Matches from the end of the opening tag, so attributes such as a namespace do not matter.
  EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
  EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
  EXPECT_EQ(manifest.find("dependency"), std::string::npos);
}

// One node of a version resource: key, value bytes, children.
struct VersionNode {
  std::u16string key;
  std::vector<std::uint8_t> value;
  std::vector<VersionNode> children;
};

// Reads one node and, by recursion, its children: three 16-bit fields, the key, the value, then
// the children. Offsets count from the start of the whole resource, because the padding to 4 bytes
// does too.
VersionNode ParseVersionNode(const std::vector<std::uint8_t>& d, std::size_t at) {
  auto u16 = [&d](std::size_t o) {
    if (o + 2 > d.size()) throw std::out_of_range("version node");
    return static_cast<std::uint16_t>(d[o] | (d[o + 1] << 8));
  };
  const std::size_t end = at + u16(at);
  // A text node (type 1) gives its value's length in 16-bit units, a binary one in bytes.
  const std::size_t valueLength = u16(at + 2) * (u16(at + 4) == 1 ? 2u : 1u);
  VersionNode node;
  std::size_t p = at + 6;
  for (char16_t c; (c = static_cast<char16_t>(u16(p))) != 0; p += 2) node.key += c;
  // Skips the key's terminator and rounds up to 4. The root's key has 15 characters, so p is 36
  // here and the value starts at 40.
  p = (p + 2 + 3) & ~std::size_t{3};
  if (p + valueLength > d.size()) throw std::out_of_range("version value");
  node.value.assign(d.begin() + static_cast<std::ptrdiff_t>(p), d.begin() + static_cast<std::ptrdiff_t>(p + valueLength));
  p = (p + valueLength + 3) & ~std::size_t{3};
  while (p < end) {
    node.children.push_back(ParseVersionNode(d, p));
    // A child's stored length leaves out the padding behind it, so it is rounded up to reach the
    // next one.
    p = (p + u16(p) + 3) & ~std::size_t{3};
  }
  return node;
}

// Stops at the terminator or at the end of the value, whichever comes first, so both ways of
// counting the length give the same text.
std::u16string TextValue(const VersionNode& node) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < node.value.size(); i += 2) {
    const auto c = static_cast<char16_t>(node.value[i] | (node.value[i + 1] << 8));
    if (c == 0) break;
    text += c;
  }
  return text;
}

TEST_P(ReleaseResources, VersionIs1_0_0_1WithItsStringsInChinese) {
  const VersionNode root = ParseVersionNode(Get(kVersion, 1).data, 0);
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  // The size of VS_FIXEDFILEINFO. It must hold before the reads below, which do not check their
  // offsets.
  ASSERT_EQ(root.value.size(), 52u);
  auto u32 = [&root](std::size_t o) {
    return std::uint32_t(root.value[o] | (root.value[o + 1] << 8) | (root.value[o + 2] << 16) | (root.value[o + 3] << 24));
  };
  EXPECT_EQ(u32(0), 0xFEEF04BDu);
  // Two version numbers share 32 bits, the higher one in the upper half: 0x00010000 is 1.0, and
  // the 0x00000001 after it is 0.1.
  EXPECT_EQ(u32(8), 0x00010000u) << "file version 1.0";
  EXPECT_EQ(u32(12), 0x00000001u) << "file version .0.1";
  EXPECT_EQ(u32(16), 0x00010000u) << "product version 1.0";
  EXPECT_EQ(u32(20), 0x00000001u) << "product version .0.1";

  std::map<std::u16string, std::u16string> strings;
  std::vector<std::uint8_t> translation;
  for (const VersionNode& child : root.children) {
    if (child.key == u"StringFileInfo") {
      ASSERT_EQ(child.children.size(), 1u);
      // The key is the language and the code page in hex: 0804 and 04b0, which is 1200. The
      // translation below holds the same pair as two little-endian words.
      EXPECT_EQ(child.children[0].key, u"080404b0");
      for (const VersionNode& entry : child.children[0].children) strings[entry.key] = TextValue(entry);
    } else if (child.key == u"VarFileInfo") {
      ASSERT_EQ(child.children.size(), 1u);
      EXPECT_EQ(child.children[0].key, u"Translation");
      translation = child.children[0].value;
    }
  }
  EXPECT_EQ(strings, (std::map<std::u16string, std::u16string>{{u"FileVersion", u"1, 0, 0, 1"},
                                                               {u"InternalName", u"update"},
                                                               {u"OriginalFilename", u"update.EXE"},
                                                               {u"ProductVersion", u"1, 0, 0, 1"}}));
  EXPECT_EQ(translation, (std::vector<std::uint8_t>{0x04, 0x08, 0xB0, 0x04})) << "0x0804, code page 1200";
}

TEST_P(ReleaseResources, IconGroup152IsOne32x32ImageOf32Bits) {
  const std::vector<std::uint8_t>& group = Get(kGroupIcon, 152).data;
  // A 6-byte header and one 14-byte entry, so a second image would change the size.
  ASSERT_EQ(group.size(), 6u + 14u);
  EXPECT_EQ(group[2] | (group[3] << 8), 1) << "an icon";
  EXPECT_EQ(group[4] | (group[5] << 8), 1) << "one image";
  EXPECT_EQ(group[6], 32);
  EXPECT_EQ(group[7], 32);
  EXPECT_EQ(group[12] | (group[13] << 8), 32) << "bits per pixel";
  // In a resource the entry ends with the id of the icon resource, where an .ico file has an
  // offset.
  const auto id = static_cast<std::uint16_t>(group[18] | (group[19] << 8));
  const std::vector<std::uint8_t>& icon = Get(kIcon, id).data;
  // A 40-byte bitmap header and 32 * 32 pixels of 4 bytes are 4136 bytes; the mask comes on top.
  ASSERT_GE(icon.size(), 40u + 32u * 32u * 4u);
  EXPECT_EQ(icon[4] | (icon[5] << 8), 32) << "width";
  // The header counts the colour rows and the mask rows together, hence 64 for an icon 32 high.
  EXPECT_EQ(icon[8] | (icon[9] << 8), 64) << "height of image and mask";
  EXPECT_EQ(icon[14] | (icon[15] << 8), 32) << "bits per pixel";
}

INSTANTIATE_TEST_SUITE_P(Builds, ReleaseResources,
                         ::testing::Values(Build{"x86_64", OMBRIX_UPDATE_EXE_X86_64, 0x8664, 0x20B},
                                           Build{"i686", OMBRIX_UPDATE_EXE_I686, 0x014C, 0x10B}),
                         [](const ::testing::TestParamInfo<Build>& build) { return std::string(build.param.name); });

}  // namespace
}  // namespace ombrix::testing
