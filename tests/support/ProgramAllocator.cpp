// The audio engine and the codec plug-ins run inside the program, which
// makes its allocator at start and frees it at exit (the read-ahead streams
// take their rings from it); so does every test process of the audio engine
// and of the device's plug-ins (tests/CMakeLists.txt adds this file to them).
#include <gtest/gtest.h>

#include "foundation/Allocator.h"

namespace {

class ProgramAllocator : public testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(CreateAllocator()); }
  void TearDown() override { DestroyAllocator(); }
};

[[maybe_unused]] testing::Environment* const kProgramAllocator =
    testing::AddGlobalTestEnvironment(new ProgramAllocator);

}  // namespace
