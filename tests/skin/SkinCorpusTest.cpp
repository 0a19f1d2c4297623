// Replays the folder of good and bad skins: every good one gives its whole
// tree, every bad one fails with its line and reason.
#include "skin/SkinParser.h"

#include "SkinTreeDump.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kCorpus = std::string(VOCEL_SOURCE_DIR) + "/tests/skin/corpus";

// The file field is both the path to open and the key of the folder check, so it must be spelled
// exactly as SkinsIn builds it: subfolder, forward slash, file name.
struct CorpusCase {
  const char* file;  // below the corpus folder
  // Also decides how expected is read, because the replay takes its good or bad branch from this
  // value.
  int result;
  // The tree dump of a good skin, the last error text of a bad one.
  const char* expected;
};

// gtest finds this overload by argument-dependent lookup and prints the file name instead of the
// raw bytes of the row.
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

const CorpusCase kCorpusCases[] = {
    {"good/empty.ts", kSkinParseOk, ""},
    {"good/crlf.ts", kSkinParseOk,
     "info{name=\"Small\" author=\"a\" comments=\"c\" [176,220]} panel{file=\"b.bmp\" [0,0,176,220]}"},
    {"good/qvga.ts", kSkinParseOk,
     "info{name=\"Classic\" author=\"Vocel team\" comments=\"Default skin for 240 x 320 screens\" [240,320]} "
     "panel{name=\"back\" file=\"img\\back.bmp\" [0,0,240,320]}("
     "time{name=\"time\" file=\"img\\digits.bmp\" digits=[11,18] bold [8,40]} "
     "slider{name=\"pos\" file=\"img\\slider.bmp\" src=[0,0,220,16] thumb=\"img\\thumb.bmp\" "
     "alpha=\"img\\thumba.bmp\" [10,90,220,16]} "
     "level{name=\"level\" file=\"img\\level.bmp\" [10,120,220,8]} "
     "button{name=\"Rec\" file=\"img\\rec.bmp\" alpha=\"img\\reca.bmp\" down=[40,0,40,40] [10,140,40,40]} "
     "button{name=\"Play\" file=\"img\\play.bmp\" [60,140,40,40]} "
     "text{name=\"title\" color=16777215 size=-12 align=1 font=\"Nina\" [10,200,220,20]} "
     "panel{[0,230]}(sprite{name=\"anim\" file=\"img\\anim.bmp\" frames=8 speed=150 [0,0]})) "
     "frame{name=\"eq\"}(panel{file=\"img\\eq.bmp\" [0,0,240,160]})"},
    {"bad/end-tag-first.ts", kSkinParseFailed, "Line 1: parse error"},
    {"bad/list-ends-in-comma.ts", kSkinParseFailed, "Line 1: Check right side of an assignment!"},
    {"bad/position-after-name.ts", kSkinParseFailed, "Line 1: Unknown attribute type!"},
    {"bad/three-number-position.ts", kSkinParseFailed, "Line 1: Unknown attribute type!"},
    {"bad/unclosed-panel.ts", kSkinParseFailed, "Line 4: </panel> missing!"},
    {"bad/unquoted-path.ts", kSkinParseFailed, "Line 1: Check right side of an assignment!"},
    {"bad/unterminated-string.ts", kSkinParseFailed, "Line 1: Check right side of an assignment!"},
};

// The paths come in readdir order, which is unspecified, so callers must not rely on it. A folder
// that cannot be opened gives an empty list, not an error.
std::vector<std::string> SkinsIn(const std::string& subfolder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir((kCorpus + "/" + subfolder).c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The length is tested first because size() - 3 would wrap for a shorter name and make
      // compare throw. It also drops a file called just ".ts".
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ts") == 0)
        files.push_back(subfolder + "/" + name);
    }
    closedir(dir);
  }
  return files;
}

// Binary mode keeps the carriage returns that good/crlf.ts is about. A file that cannot be opened
// reads as an empty string and so looks like an empty skin; the count in the folder test is what
// reports a row without a file.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Narrows character by character, which is enough because the expected texts are plain ASCII.
std::string ErrorText() {
  std::string out;
  for (const WCHAR* p = GetSkinErrorText(); *p; ++p)
    out += static_cast<char>(*p);
  return out;
}

class SkinCorpusReplay : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(SkinCorpusReplay, GivesTreeOrLineAndReason) {
  const CorpusCase& c = GetParam();
  const std::string bytes = ReadAll(kCorpus + "/" + c.file);
  SkinNode* root = nullptr;
  // A wrong result ends the test here, since the checks below depend on which result came back.
  // The parser's own text goes into the failure message.
  ASSERT_EQ(c.result, ParseSkin(bytes.data(), bytes.size(), &root)) << ErrorText();
  if (c.result != kSkinParseOk) {
    EXPECT_EQ(nullptr, root);
    EXPECT_EQ(c.expected, ErrorText());
    return;
  }
  // Even good/empty.ts must give a root node; its dump is then the empty string.
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(c.expected, DumpSkinTree(root));
  DeleteSkinTree(root);
}

INSTANTIATE_TEST_SUITE_P(Corpus, SkinCorpusReplay, ::testing::ValuesIn(kCorpusCases),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) {
                           // gtest wants unique names of letters and digits. Separators are
                           // dropped and the letter after one is raised, so "bad/end-tag-first.ts"
                           // becomes "BadEndTagFirst". Testing name.empty() first keeps p[-1] from
                           // reading before the start of the string.
                           std::string name;
                           for (const char* p = info.param.file; *p; ++p) {
                             if (*p == '.')
                               break;
                             if (isalnum(static_cast<unsigned char>(*p)))
                               name += (name.empty() || p[-1] == '/' || p[-1] == '-')
                                           ? static_cast<char>(toupper(static_cast<unsigned char>(*p)))
                                           : *p;
                           }
                           return name;
                         });

// A skin added to the folders without an expectation would be replayed by
// nothing.
TEST(SkinCorpus, EverySkinInTheFoldersHasAnExpectation) {
  std::vector<std::string> files = SkinsIn("good");
  const std::vector<std::string> bad = SkinsIn("bad");
  files.insert(files.end(), bad.begin(), bad.end());
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    const bool known = std::any_of(std::begin(kCorpusCases), std::end(kCorpusCases),
                                   [&](const CorpusCase& c) { return file == c.file; });
    EXPECT_TRUE(known) << file << " has no row in kCorpusCases";
  }
  // The loop proved that each file has a row. With no row listed twice, equal counts then prove
  // the reverse, that each row has its file.
  EXPECT_EQ(files.size(), std::size(kCorpusCases)) << "a row names a skin that is not in the folders";
}

}  // namespace
