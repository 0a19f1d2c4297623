#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

TEST(Rand, SeedOneGivesThePlatformSequence) {
  srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int value : expected)
    EXPECT_EQ(rand(), value);
  srand(1);
  EXPECT_EQ(rand(), 41);
}

TEST(Rand, ValuesStayWithinRandMax) {
  srand(0xDEADBEEF);
  for (int i = 0; i < 1000; ++i) {
    int value = rand();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, RAND_MAX);
  }
  EXPECT_EQ(RAND_MAX, 0x7FFF);
}

// A fresh process that never seeds: its first values come from the platform
// generator, also when drawn by a library opened later.
TEST(Rand, UnseededProcessAndOpenedLibraryShareOneSequence) {
  std::string program = std::string(VOCEL_BUILD_DIR) + "/tests/helpers/randprobe_host";
  FILE* output = popen(program.c_str(), "r");
  ASSERT_NE(output, nullptr);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof(line), output), nullptr);
  EXPECT_EQ(pclose(output), 0);
  EXPECT_STREQ(line, "41 18467 6334 26500\n");
}

}  // namespace
