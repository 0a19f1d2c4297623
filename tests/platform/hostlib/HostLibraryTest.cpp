// Host libraries opened on first use: tables of libm stand for SDL and the
// others, which need no screen or sound card to be tested this way.
#include "hostlib/HostLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <elf.h>

extern "C" double vocel_function_no_library_has(double);

namespace {

using platform::hostlib::Load;

#define MATH_FUNCTIONS(X) X(cos) X(sqrt)
VOCEL_HOSTLIB_TABLE(MathFunctions, "libm.so.6", MATH_FUNCTIONS);

// Loaded by no other test: its first use is the race.
VOCEL_HOSTLIB_TABLE(RaceTable, "libm.so.6", MATH_FUNCTIONS);

#define MISSING_LIBRARY_FUNCTIONS(X) X(cos)
VOCEL_HOSTLIB_TABLE(MissingLibrary, "libvocel-no-such-library.so.1", MISSING_LIBRARY_FUNCTIONS);

#define MISSING_FUNCTION_FUNCTIONS(X) X(sqrt) X(vocel_function_no_library_has)
VOCEL_HOSTLIB_TABLE(MissingFunction, "libm.so.6", MISSING_FUNCTION_FUNCTIONS);

TEST(HostLibrary, ResolvesEveryFunctionOfTheTableOnce) {
  std::string failure = "untouched";
  const MathFunctions* math = Load<MathFunctions>(&failure);
  ASSERT_NE(nullptr, math);
  EXPECT_EQ("untouched", failure);
  EXPECT_DOUBLE_EQ(1.0, math->cos(0.0));
  EXPECT_DOUBLE_EQ(3.0, math->sqrt(9.0));
  EXPECT_EQ(math, Load<MathFunctions>(nullptr));
}

TEST(HostLibrary, FirstUseFromManyThreadsGivesOneTable) {
  std::vector<const RaceTable*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = Load<RaceTable>(nullptr); });
  for (std::thread& thread : threads)
    thread.join();
  ASSERT_NE(nullptr, seen[0]);
  for (const RaceTable* table : seen)
    EXPECT_EQ(seen[0], table);
}

struct MissingCase {
  const char* name;
  const void* (*load)(std::string* failure);
  const char* named;  // what the reason must name
};

class MissingPart : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingPart, FailsWithTheReasonEveryTime) {
  const MissingCase& c = GetParam();
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string failure;
    EXPECT_EQ(nullptr, c.load(&failure));
    EXPECT_NE(std::string::npos, failure.find(c.named)) << failure;
  }
  EXPECT_EQ(nullptr, c.load(nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingPart,
    ::testing::Values(
        MissingCase{"Library", [](std::string* f) -> const void* { return Load<MissingLibrary>(f); },
                    "libvocel-no-such-library.so.1"},
        MissingCase{"Function", [](std::string* f) -> const void* { return Load<MissingFunction>(f); },
                    "vocel_function_no_library_has"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// What the dynamic loader maps for a program of the build at start (it
// lists them and stops there).
std::string LoadedAtStart(const char* program) {
  const std::string command =
      std::string("LD_TRACE_LOADED_OBJECTS=1 '") + VOCEL_BUILD_DIR + "/bin/" + program + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return std::string();
  std::string listing;
  char buffer[4096];
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    listing.append(buffer, read);
  pclose(pipe);
  return listing;
}

// The program starts with what every process needs; what only some need
// (the screen, fonts, sound card, picture codecs, HTTP) comes through tables.
// SQLite and libogg are linked in: loading them cost every start more than
// the rest of what it does when it hands its command line over.
TEST(HostLibrary, ProgramStartsWithoutTheLibrariesOpenedOnFirstUse) {
  const std::string listing = LoadedAtStart("Vocel.exe.main");
  ASSERT_NE(std::string::npos, listing.find("libvocelplatform.so")) << listing;
  for (const char* library : {"libSDL2", "libfreetype", "libpng", "libjpeg", "libgif", "libcurl", "libsqlite3", "libogg"})
    EXPECT_EQ(std::string::npos, listing.find(library)) << library << " in:\n" << listing;
}

// Its starter, which hands a later start's command line over, is linked
// whole: it names no program interpreter, so no dynamic loader runs and no
// library is mapped.
TEST(HostLibrary, StarterStartsWithNoLibraryToMap) {
  const std::string starter = std::string(VOCEL_BUILD_DIR) + "/bin/Vocel.exe";
  FILE* file = fopen(starter.c_str(), "rb");
  ASSERT_NE(file, nullptr) << starter;
  Elf64_Ehdr header;
  ASSERT_EQ(fread(&header, sizeof header, 1, file), 1u);
  ASSERT_EQ(memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
  bool interpreter = false;
  for (int index = 0; index < header.e_phnum; ++index) {
    Elf64_Phdr segment;
    ASSERT_EQ(fseek(file, static_cast<long>(header.e_phoff + index * header.e_phentsize), SEEK_SET), 0);
    ASSERT_EQ(fread(&segment, sizeof segment, 1, file), 1u);
    interpreter = interpreter || segment.p_type == PT_INTERP;
  }
  fclose(file);
  EXPECT_FALSE(interpreter);
}

}  // namespace
