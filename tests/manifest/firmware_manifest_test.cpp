/*
 * Feeds manifest text to ReadManifest and checks what comes back: a parsed manifest when the text
 * is usable, otherwise an error that carries the field at fault and can be told in English or
 * Chinese. The later tests work on parsed or hand-made entries: how versions and betas are
 * ordered, which entry is newest for a product id, and whether that entry is a step up from what
 * is installed. Entry and kDigest supply well-formed values, so that a refused case departs from a
 * good manifest in one chosen place.
 */
#include "manifest/firmware_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrix {
namespace {

// Sixty-four hex digits spell the 32 bytes of a SHA-256 digest, so an entry built with this gets
// past the digest check and a case fails on the field it is about.
const std::string kDigest(64, 'a');

// The values are pasted into the JSON without escaping, so an argument holding a quote or a
// backslash would change the document itself. beta is an int, wider than the 16 bits an entry
// holds, so that cases can write -1 and 65536.
std::string Entry(const std::string& productId, const std::string& version, int beta, const std::string& file) {
  return R"({"productId": ")" + productId + R"(", "version": ")" + version + R"(", "beta": )" +
         std::to_string(beta) + R"(, "file": ")" + file + R"(", "sha256": ")" + kDigest + R"("})";
}

TEST(FirmwareManifest, ReadsEveryField) {
  // "later" and "homepage" are keys that no check below reads; they show that unknown keys, in an
  // entry or at the top, do not make a manifest unusable.
  const ManifestReading reading = ReadManifest(
      R"({"name": "Ombrix", "firmware": [{"productId": "C3BE", "version": "2.3", "beta": 4, "file": "sub/fw-2.30.dat",
          "sha256": ")" + std::string(64, 'F') + R"(", "notes": "Faster.", "size": 65564, "later": true}], "homepage": "x"})");
  // Has to stop the test on failure: the lines below dereference the manifest, which is empty when
  // reading failed.
  ASSERT_TRUE(reading.manifest) << reading.error.Text();
  EXPECT_EQ(reading.manifest->name, "Ombrix");
  ASSERT_EQ(reading.manifest->firmware.size(), 1u);
  const ManifestEntry& entry = reading.manifest->firmware[0];
  EXPECT_EQ(entry.productId, 0xC3BEu);
  // Versions are held in hundredths, and a single decimal digit counts tenths: "2.3" is 230, not
  // 203.
  EXPECT_EQ(entry.version, 230);
  EXPECT_EQ(entry.beta, 4);
  // The packed form keeps the version in the low 16 bits and the beta in the high 16: 230 + 4 *
  // 65536 = 262374. The shift binds tighter than the |, so no parentheses are needed.
  EXPECT_EQ(entry.VersionValue(), 230u | 4u << 16);
  EXPECT_EQ(entry.file, "sub/fw-2.30.dat");
  Sha256Digest allOnes;
  allOnes.fill(0xFF);
  // The digest was written with capital F, so this also shows that upper-case hex digits are
  // accepted.
  EXPECT_EQ(entry.sha256, allOnes);
  EXPECT_EQ(entry.notes, "Faster.");
  EXPECT_EQ(entry.size, 65564u);
}

TEST(FirmwareManifest, OptionalFieldsMayBeLeftOut) {
  const ManifestReading reading = ReadManifest(
      R"({"firmware": [{"productId": "c3be", "version": "2", "file": "a.dat", "sha256": ")" + kDigest + R"("}]})");
  ASSERT_TRUE(reading.manifest) << reading.error.Text();
  // A beta left out reads as 0, the value that marks a release.
  EXPECT_EQ(reading.manifest->firmware[0].beta, 0);
  EXPECT_EQ(reading.manifest->firmware[0].version, 200);
  EXPECT_TRUE(reading.manifest->firmware[0].notes.empty());
  EXPECT_FALSE(reading.manifest->firmware[0].size);
  // An empty list is a usable manifest; only a missing "firmware", or one that is not a list, is
  // refused.
  EXPECT_TRUE(ReadManifest(R"({"firmware": []})").manifest);
}

// Each manifest that cannot be used names the field at fault.
TEST(FirmwareManifest, RefusalsNameTheField) {
  // An empty field means that the document as a whole is at fault: it does not parse, or its top
  // level is not an object. Several rows sit just past a limit: "655.36" is 65536 hundredths, one
  // more than 16 bits hold; nine hex digits are one more than a 32-bit id has; size 27 is one
  // below the 28-byte header, and 16777245 is one above 28 bytes plus 16 MiB. The number 50110
  // equals 0xC3BE but is refused because an id must be a string. A duplicate is reported on the
  // later entry.
  const struct {
    std::string json;
    std::string field;
  } cases[] = {
      {"{\"firmware\": [", ""},
      {"[]", ""},
      {"{}", "firmware"},
      {R"({"firmware": {}})", "firmware"},
      {R"({"name": 3, "firmware": []})", "name"},
      {R"({"firmware": [7]})", "firmware[0]"},
      {R"({"firmware": [{"version": "2.31", "file": "a.dat", "sha256": ")" + kDigest + R"("}]})", "firmware[0].productId"},
      {R"({"firmware": [{"productId": 50110, "version": "2.31", "file": "a", "sha256": ")" + kDigest + R"("}]})",
       "firmware[0].productId"},
      {"{\"firmware\": [" + Entry("0xc3be", "2.31", 0, "a.dat") + "]}", "firmware[0].productId"},
      {"{\"firmware\": [" + Entry("0XC3BE", "2.31", 0, "a.dat") + "]}", "firmware[0].productId"},
      {"{\"firmware\": [" + Entry(" c3be", "2.31", 0, "a.dat") + "]}", "firmware[0].productId"},
      {"{\"firmware\": [" + Entry("", "2.31", 0, "a.dat") + "]}", "firmware[0].productId"},
      {"{\"firmware\": [" + Entry("123456789", "2.31", 0, "a.dat") + "]}", "firmware[0].productId"},
      {"{\"firmware\": [" + Entry("c3be", "2.315", 0, "a.dat") + "]}", "firmware[0].version"},
      {"{\"firmware\": [" + Entry("c3be", "655.36", 0, "a.dat") + "]}", "firmware[0].version"},
      {"{\"firmware\": [" + Entry("c3be", "2.31", -1, "a.dat") + "]}", "firmware[0].beta"},
      {"{\"firmware\": [" + Entry("c3be", "2.31", 65536, "a.dat") + "]}", "firmware[0].beta"},
      {"{\"firmware\": [" + Entry("c3be", "2.31", 0, "a.dat") + "," + Entry("c3be", "2.31", 0, "b.dat") + "]}",
       "firmware[1]"},
      {R"({"firmware": [{"productId": "c3be", "version": "2.31", "file": "a.dat", "sha256": "abc"}]})",
       "firmware[0].sha256"},
      {R"({"firmware": [{"productId": "c3be", "version": "2.31", "file": "a.dat", "sha256": ")" +
           std::string(63, 'a') + R"(g"}]})",
       "firmware[0].sha256"},
      {R"({"firmware": [{"productId": "c3be", "version": "2.31", "file": "a.dat", "sha256": ")" + kDigest +
           R"(", "notes": 1}]})",
       "firmware[0].notes"},
      {R"({"firmware": [{"productId": "c3be", "version": "2.31", "file": "a.dat", "sha256": ")" + kDigest +
           R"(", "size": 27}]})",
       "firmware[0].size"},
      {R"({"firmware": [{"productId": "c3be", "version": "2.31", "file": "a.dat", "sha256": ")" + kDigest +
           R"(", "size": 16777245}]})",
       "firmware[0].size"},
  };
  for (const auto& c : cases) {
    const ManifestReading reading = ReadManifest(c.json);
    EXPECT_FALSE(reading.manifest) << c.json;
    // Many rows expect the same field, so the JSON is printed to tell which one failed.
    EXPECT_EQ(reading.error.field, c.field) << c.json << " -> " << reading.error.Text();
    // Failure cannot be read from the field alone, since the first two rows fail with an empty
    // one.
    EXPECT_TRUE(reading.error.Failed());
  }
}

// A file stays inside the manifest's folder, and the same origin, however it is resolved.
TEST(FirmwareManifest, FileMustStayBesideTheManifest) {
  // These come close to the refused names but are ordinary files: a device name counts only as the
  // whole part before the first dot, so "console", "nul-fw" and "com10" pass, and so does a
  // leading dot.
  for (const char* good : {"fw-2.31.dat", "images/fw_2.31+b1~x.DAT", ".hidden.dat", "console.dat", "nul-fw.dat",
                           "com10.dat", "lpt.dat", "auxiliary/fw.dat", "conf.d/fw.dat"})
    EXPECT_EQ(ManifestFileProblem(good), ManifestProblem::None) << good;
  // Each part of the path is checked, not just the last, hence both "nul/fw.dat" and "fw/nul".
  // Device names match in either case and up to the first dot, as "aux.tar.gz" shows. Percent
  // signs are refused as they stand, so "%2e%2e" cannot turn into ".." when a URL is resolved.
  for (const char* bad : {"", "../fw.dat", "a/../../fw.dat", "./fw.dat", "/etc/passwd", "a//b.dat", "dir/",
                          "https://elsewhere.example/fw.dat", "//elsewhere.example/fw.dat", "C:\\fw.dat",
                          "a\\..\\b.dat", "%2e%2e/fw.dat", "fw.dat?x=1", "fw.dat#x", "fw 2.dat", "f\xc3\xbc.dat",
                          // Windows opens a device for these, or drops the final dot or space.
                          "con", "PRN.dat", "aux.tar.gz", "Nul.dat", "nul/fw.dat", "fw/nul", "COM1.txt", "com9",
                          "lpt1.dat", "LPT9", "com0.dat", "fw.dat.", "fw./a.dat", "fw.dat "})
    EXPECT_NE(ManifestFileProblem(bad), ManifestProblem::None) << bad;
  // The same check reached through ReadManifest, where the problem is tied to the entry's field.
  const ManifestReading reading = ReadManifest("{\"firmware\": [" + Entry("c3be", "2.31", 0, "../fw.dat") + "]}");
  EXPECT_EQ(reading.error.field, "firmware[0].file");
}

// What is wrong is a value; its text is said in the language asked for, the field the subject
// of the Chinese sentence, the figures filled in.
TEST(FirmwareManifest, ProblemsAreToldInEitherLanguage) {
  const struct {
    std::string json;
    std::string english, chinese;
  } cases[] = {
      {"{\"firmware\": [", "is not valid JSON", "文件不是有效的 JSON"},
      {"{\"firmware\": [" + Entry("c3be", "2.31", 0, "../fw.dat") + "]}",
       "firmware[0].file: must be a path relative to the manifest, without empty, \".\" or \"..\" parts",
       "firmware[0].file 必须是相对于固件清单所在文件夹的路径，路径中的每一段都不能为空，也不能是 . 或 .."},
      {"{\"firmware\": [" + Entry("c3be", "2.31", 0, "a.dat") + ", " + Entry("c3be", "2.31", 0, "b.dat") + "]}",
       "firmware[1]: names the same product id and version as firmware[0]", "firmware[1] 与 firmware[0] 的产品 ID 和版本相同"},
  };
  // One reading is asked for both texts, so the language is chosen when the text is made and not
  // when the manifest is read. Without a field, as in the first row, the sentence stands without a
  // prefix.
  for (const auto& c : cases) {
    const ManifestReading reading = ReadManifest(c.json);
    EXPECT_EQ(reading.error.Text(TextSet::English), c.english);
    EXPECT_EQ(reading.error.Text(TextSet::Chinese), c.chinese);
  }
}

TEST(FirmwareManifest, VersionsOrderByVersionThenBetaWithTheReleaseLast) {
  // Beta 0 is the release, so it has to rank above beta 65535 of the same version although its
  // number is the lowest. The last row shows that a large beta does not outweigh the version, nor
  // a release a higher version.
  const struct {
    std::uint16_t version, beta, otherVersion, otherBeta;
    std::strong_ordering order;
  } cases[] = {
      {231, 0, 230, 0, std::strong_ordering::greater},
      {231, 0, 231, 5, std::strong_ordering::greater},  // the release above its betas
      {231, 5, 231, 2, std::strong_ordering::greater},
      {232, 1, 231, 0, std::strong_ordering::greater},  // a beta of a later version above a release
      {231, 3, 231, 3, std::strong_ordering::equal},
      {100, 0, 655, 65535, std::strong_ordering::less},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersions(c.version, c.beta, c.otherVersion, c.otherBeta), c.order);
    // The packed values cannot be compared as plain numbers: 231 with beta 5 packs to 327911, far
    // above the release's 231, yet the release must come out greater. Both functions have to give
    // the same order.
    EXPECT_EQ(CompareVersionValues(c.version | c.beta << 16, c.otherVersion | c.otherBeta << 16), c.order);
  }
}

// The expected entry "c" is neither first nor last among those for c3be, and the higher beta 7
// follows it, so picking by position or by beta number would fail. 9.99 belongs to another id and
// must not win.
TEST(FirmwareManifest, NewestForTheProductIdOnly) {
  const ManifestReading reading = ReadManifest(
      "{\"firmware\": [" + Entry("c3be", "2.31", 2, "a") + "," + Entry("c3be", "2.30", 0, "b") + "," +
      Entry("c3be", "2.31", 0, "c") + "," + Entry("c3be", "2.31", 7, "d") + "," + Entry("1234", "9.99", 0, "e") + "]}");
  ASSERT_TRUE(reading.manifest) << reading.error.Text();
  const ManifestEntry* newest = NewestFor(*reading.manifest, 0xC3BE);
  // NewestFor gives null when no entry has the id, so this is checked before the pointer is
  // followed.
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->file, "c");
  EXPECT_EQ(NewestFor(*reading.manifest, 0x1234)->file, "e");
  EXPECT_EQ(NewestFor(*reading.manifest, 0xC3B2), nullptr);
  // The widened id: an entry for 1c3be is not one for a controller that reports c3be.
  const ManifestReading wide = ReadManifest("{\"firmware\": [" + Entry("1c3be", "2.31", 0, "a") + "]}");
  EXPECT_EQ(NewestFor(*wide.manifest, 0xC3BE), nullptr);
}

// The entry against what the controller has: the page's offer and the CLI's notice read it.
TEST(FirmwareManifest, InstallStepFromTheControllersVersion) {
  // Only the fields that decide the step are set; the others keep their defaults.
  const ManifestEntry entry{.productId = 0xC3BE, .version = 231, .beta = 2};
  const struct {
    std::uint32_t installed;
    InstallStep step;
  } cases[] = {
      {230, InstallStep::Newer},
      {231 | 1u << 16, InstallStep::Newer},  // an earlier beta of the same version
      {231 | 2u << 16, InstallStep::Same},
      {231, InstallStep::Older},             // the release stands above its betas
      {232 | 1u << 16, InstallStep::Older},
  };
  // The step describes the entry as seen from the installed version: with 230 installed, the entry
  // for 231 beta 2 is Newer. The installed version comes in packed form.
  for (const auto& c : cases) EXPECT_EQ(StepTo(entry, c.installed), c.step) << c.installed;
}

}  // namespace
}  // namespace ombrix
