// The audio engine runs inside the program, which makes its allocator at
// start and frees it at exit; so does every audio test process.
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
