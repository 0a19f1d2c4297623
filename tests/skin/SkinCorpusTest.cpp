// Replays the folder of good and bad skins: every good one parses, every
// bad one fails with a line-numbered reason.
#include "skin/SkinParser.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SkinsIn(const std::string& folder) {
  std::vector<std::string> paths;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ts") == 0)
        paths.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  return paths;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

const std::string kCorpus = std::string(VOCEL_SOURCE_DIR) + "/tests/skin/corpus";

TEST(SkinCorpus, GoodSkinsParse) {
  const std::vector<std::string> skins = SkinsIn(kCorpus + "/good");
  ASSERT_FALSE(skins.empty());
  for (const std::string& path : skins) {
    const std::string bytes = ReadAll(path);
    SkinNode* root = nullptr;
    EXPECT_EQ(kSkinParseOk, ParseSkin(bytes.data(), bytes.size(), &root)) << path;
    DeleteSkinTree(root);
  }
}

TEST(SkinCorpus, BadSkinsFailWithLineAndReason) {
  const std::vector<std::string> skins = SkinsIn(kCorpus + "/bad");
  ASSERT_FALSE(skins.empty());
  for (const std::string& path : skins) {
    const std::string bytes = ReadAll(path);
    SkinNode* root = nullptr;
    EXPECT_EQ(kSkinParseFailed, ParseSkin(bytes.data(), bytes.size(), &root)) << path;
    EXPECT_EQ(nullptr, root);
    EXPECT_EQ(u'L', GetSkinErrorText()[0]) << path;
  }
}

}  // namespace
