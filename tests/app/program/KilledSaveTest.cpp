// The settings, the bookmarks and the schedule, each saved over and over by
// the saveloop helper through the program's own code and killed (SIGKILL) at
// a random moment, 50 times: every time the registry key or the file holds
// one generation whole, never a mix or a part.
#include <gtest/gtest.h>

#include <windows.h>

#include <unistd.h>

#include <random>
#include <string>

#include "foundation/RegKey.h"
#include "app/helpers/saveloop/SaveLoop.h"
#include "support/ChildProgram.h"
#include "support/TestDevice.h"

namespace {

using namespace saveloop;

constexpr int kRounds = 50;
// The kill comes up to this long after the first save: several saves of
// each kind run meanwhile.
constexpr unsigned kLatestKillUs = 20000;

// The generation a stored value belongs to; -1 for neither or a value that
// cannot be read.
int GenerationOfSetting(RegKey* key, int row) {
  BYTE data[512] = {};
  DWORD size = sizeof data;
  if (!key->QueryValue(kSettings[row], data, &size))
    return -1;
  for (int generation = 0; generation < 2; ++generation) {
    std::string expected;
    switch (key->LastType()) {
      case REG_DWORD: {
        const DWORD number = SettingNumber(generation, row);
        expected.assign(reinterpret_cast<const char*>(&number), sizeof number);
        break;
      }
      case REG_SZ: {
        const std::u16string text = SettingText(generation, row);
        expected.assign(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(WCHAR));
        break;
      }
      default:
        expected = SettingBytes(generation, row);
        break;
    }
    if (expected == std::string(reinterpret_cast<const char*>(data), size))
      return generation;
  }
  return -1;
}

// The generation the whole key holds; -1 for a mix, -2 for a value of
// neither.
int GenerationOfSettings() {
  RegKey key(kSettingsKey, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, FALSE))
    return -2;
  const int first = GenerationOfSetting(&key, 0);
  for (int row = 0; row < kSettingCount; ++row) {
    const int generation = GenerationOfSetting(&key, row);
    if (generation < 0)
      return -2;
    if (generation != first)
      return -1;
  }
  return first;
}

std::string DeviceFile(const std::u16string& path) {
  return testing_support::ReadHostFile(testing_support::HostPath(std::string(path.begin(), path.end())));
}

// The generation the file holds whole; -1 for anything else.
int GenerationOfFile(const WCHAR* path) {
  const std::string bytes = DeviceFile(path);
  for (int generation = 0; generation < 2; ++generation) {
    if (!bytes.empty() && bytes == DeviceFile(ReferencePath(path, generation)))
      return generation;
  }
  return -1;
}

struct KillCase {
  const char* kind;
  const WCHAR* path;  // null: the settings key
};

void PrintTo(const KillCase& row, std::ostream* out) { *out << row.kind; }

class KilledSave : public testing::TestWithParam<KillCase> {};

TEST_P(KilledSave, LeavesOneGenerationWhole) {
  const KillCase& row = GetParam();
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<unsigned> delay(0, kLatestKillUs);
  for (int round = 0; round < kRounds; ++round) {
    testing_support::ChildProgram saver(testing_support::HelperProgram("saveloop"), {row.kind},
                                        testing_support::DeviceRoot());
    ASSERT_EQ(saver.ReadLine(), "ready") << "round " << round;
    usleep(delay(random));
    saver.Kill();
    const int generation = row.path ? GenerationOfFile(row.path) : GenerationOfSettings();
    ASSERT_GE(generation, 0) << "round " << round << " left " << (generation == -1 ? "a mix" : "something else");
  }
}

INSTANTIATE_TEST_SUITE_P(Files, KilledSave,
                         testing::Values(KillCase{"settings", nullptr}, KillCase{"bookmarks", kBookmarksPath},
                                         KillCase{"schedule", kSchedulePath}),
                         [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.kind); });

}  // namespace
