/*
 * Checks how growing arrays enlarge their storage, what they hold afterwards and what is left when
 * an allocation fails. The fixture routes reallocation through a function that can be told to
 * fail, so failures come at a chosen moment. A table drives GrowArray directly through counts,
 * capacities and refusals; the tests after it go through PtrArray and RecordArray, which add
 * ownership of elements. Two failure rules are set against each other: the plain adds empty the
 * list, while the keeping ones leave it as it was.
 */
#include "foundation/PtrArray.h"
#include "foundation/RecordArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Despite the name this is not reset by a failure: every reallocation fails until a test sets it
// back to false.
bool g_failNextGrow = false;

void* FailingRealloc(void* block, size_t bytes) {
  if (g_failNextGrow)
    return nullptr;
  return realloc(block, bytes);
}

class ArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test may end with the flag still set, so it is cleared before each one.
    g_failNextGrow = false;
    SetArrayReallocForTesting(&FailingRealloc);
  }
  void TearDown() override { SetArrayReallocForTesting(nullptr); }
};

// Shared by the tests that count destroyed elements, so each of them sets it to 0 first.
int g_destroyed = 0;
void CountDestroyed(void*) { ++g_destroyed; }

// GrowArray on its own: the growth formula and the failure contract.
struct GrowCase {
  const char* name;
  int count;
  int capacity;
  int add;
  bool failAlloc;
  bool expectStorage;
  int expectCount;
  int expectCapacity;
};

class GrowArrayTable : public ArrayTest, public ::testing::WithParamInterface<GrowCase> {};

TEST_P(GrowArrayTable, FollowsGrowthAndFailureRules) {
  const GrowCase& c = GetParam();
  int count = c.count;
  int capacity = c.capacity;
  int* items = nullptr;
  // A capacity below the count is the state a failed grow leaves behind: the
  // block still holds the count elements.
  const int held = capacity > count ? capacity : count;
  if (held > 0) {
    items = static_cast<int*>(calloc(held, sizeof(int)));
    // The old elements are marked with 7 so that they can be told from the zeroes required in new
    // ones.
    for (int i = 0; i < count; ++i)
      items[i] = 7;
  }
  g_failNextGrow = c.failAlloc;
  // The step is 20. Count and capacity are passed by address because the call updates both, also
  // when it refuses.
  void* result = GrowArray(20, items, c.add, sizeof(int), &count, &capacity);
  EXPECT_EQ(c.expectStorage, result != nullptr);
  EXPECT_EQ(c.expectCount, count);
  EXPECT_EQ(c.expectCapacity, capacity);
  if (result) {
    int* grown = static_cast<int*>(result);
    for (int i = 0; i < c.count; ++i)
      EXPECT_EQ(7, grown[i]) << "kept element " << i;
    for (int i = c.count; i < count; ++i)
      EXPECT_EQ(0, grown[i]) << "new element " << i;
    // Growing may have moved the block, so the old pointer must not be freed after a success.
    items = grown;
  }
  free(items);  // on failure the old storage is still the caller's
}

// When the new count exceeds the capacity, these rows grow the larger of count and capacity by add
// / 20 + 1 steps. Adding 45 to a full 20 takes 3 steps and gives 80; adding 20 to nothing takes 2
// and gives 40; adding 45 to 25 left by a failed grow gives 85. Refusals keep the count and set
// the capacity to 0. In the overflow row 3 + 0x7FFFFFFE would pass the largest int.
INSTANTIATE_TEST_SUITE_P(
    Cases, GrowArrayTable,
    ::testing::Values(GrowCase{"OneIntoEmpty", 0, 0, 1, false, true, 1, 20},
                      GrowCase{"OneIntoFullTwenty", 20, 20, 1, false, true, 21, 40},
                      GrowCase{"FortyFiveIntoFullTwenty", 20, 20, 45, false, true, 65, 80},
                      GrowCase{"TwentyIntoEmptyTakesTwoSteps", 0, 0, 20, false, true, 20, 40},
                      GrowCase{"FitsWithoutGrowing", 5, 20, 15, false, true, 20, 20},
                      GrowCase{"ZeroIntoEmptyHasNoStorage", 0, 0, 0, false, false, 0, 0},
                      GrowCase{"ZeroIntoExistingKeepsStorage", 3, 20, 0, false, true, 3, 20},
                      GrowCase{"FailedGrowOfEmpty", 0, 0, 1, true, false, 0, 0},
                      GrowCase{"FailedGrowKeepsCount", 20, 20, 1, true, false, 20, 0},
                      GrowCase{"GrowAfterFailedGrowStartsFromCount", 20, 0, 1, false, true, 21, 40},
                      GrowCase{"ManyAfterFailedGrowStartsFromCount", 25, 0, 45, false, true, 70, 85},
                      GrowCase{"NoAllocationNeededCannotFail", 3, 20, 2, true, true, 5, 20},
                      GrowCase{"NegativeCountRefused", 3, 20, -1, false, false, 3, 0},
                      GrowCase{"CountOverflowRefused", 3, 20, 0x7FFFFFFE, false, false, 3, 0}),
    [](const ::testing::TestParamInfo<GrowCase>& info) { return std::string(info.param.name); });

TEST_F(ArrayTest, AddGrowsByStepsAndZeroesNewElements) {
  PtrArray list(nullptr);
  for (int i = 0; i < 21; ++i) {
    void** slot = list.Add(1);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(nullptr, *slot);
    *slot = reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1));
    EXPECT_EQ(i < 20 ? 20 : 40, list.capacity) << "after add " << i + 1;
  }
  EXPECT_EQ(21, list.count);
  EXPECT_EQ(reinterpret_cast<void*>(1), list.At(0));
  EXPECT_EQ(reinterpret_cast<void*>(21), list.At(20));
  // Index 21 is within the capacity of 40 but past the count, so it reads as null.
  EXPECT_EQ(nullptr, list.At(21));
}

TEST_F(ArrayTest, ElementsReusedAfterClearReadAsZero) {
  PtrArray list(nullptr);
  for (int i = 0; i < 5; ++i)
    *list.Add(1) = &list;
  // Shrinking the count keeps the storage; re-added elements must be zero.
  list.count = 2;
  // Elements 2 to 4 still hold old pointers at this point. Adding three returns the address of
  // element 2 and must clear them, without growing.
  void** slot = list.Add(3);
  ASSERT_NE(nullptr, slot);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(nullptr, slot[i]);
  EXPECT_EQ(20, list.capacity);
}

TEST_F(ArrayTest, AddZeroToEmptyListFailsAndLeavesItEmpty) {
  PtrArray list;
  // With no elements there is no storage to point at, so null is returned here although no
  // allocation failed.
  EXPECT_EQ(nullptr, list.Add(0));
  EXPECT_EQ(0, list.count);
  EXPECT_EQ(0, list.capacity);
  EXPECT_EQ(nullptr, list.items);
}

TEST_F(ArrayTest, FailedAddDestroysEveryElementAndEmptiesList) {
  g_destroyed = 0;
  PtrArray list(&CountDestroyed);
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(list.Append(&list));
  g_failNextGrow = true;
  // The 21st element needs more storage. When that fails, the list destroys the 20 it holds and
  // gives up its block, so pointers to its elements are dead after a failed Add().
  EXPECT_EQ(nullptr, list.Add(1));
  EXPECT_EQ(20, g_destroyed);
  EXPECT_EQ(0, list.count);
  EXPECT_EQ(0, list.capacity);
  EXPECT_EQ(nullptr, list.items);
  g_failNextGrow = false;
  EXPECT_TRUE(list.Append(&list));  // usable again
}

TEST_F(ArrayTest, ClearOfBorrowedStorageDestroysAndFreesNothing) {
  g_destroyed = 0;
  void* storage[3] = {&storage, &storage, &storage};
  PtrArray list(&CountDestroyed);
  // This storage is an array on the stack, so freeing it would be an error. The borrowed mark
  // makes Clear() only forget it and leave its elements undestroyed.
  list.items = storage;
  list.count = 3;
  list.capacity = 3;
  list.borrowed = 1;
  list.Clear();
  EXPECT_EQ(0, g_destroyed);
  EXPECT_EQ(0, list.count);
  EXPECT_EQ(0, list.capacity);
  EXPECT_EQ(nullptr, list.items);
}

TEST_F(ArrayTest, FreeItemReleasesHeapBlocksAndSkipsNull) {
  PtrArray list;  // the standard list of heap blocks; leak checkers watch it
  ASSERT_TRUE(list.Append(malloc(16)));
  ASSERT_TRUE(list.Append(nullptr));
  ASSERT_TRUE(list.Append(malloc(1)));
  list.Clear();
  EXPECT_EQ(0, list.count);
}

struct Pair {
  int a;
  short b;
};

TEST_F(ArrayTest, RecordArrayGrowsAndFailsLikePointerList) {
  RecordArray<Pair> list;
  // Adding 25 to an empty list takes two steps of 20, hence the capacity of 40.
  Pair* first = list.Add(25);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(40, list.capacity);
  EXPECT_EQ(0, first[24].a);
  first[24].a = 5;
  g_failNextGrow = true;
  // 25 + 16 is 41, one more than the capacity, so this add has to grow and fails.
  EXPECT_EQ(nullptr, list.Add(16));
  EXPECT_EQ(0, list.count);
  EXPECT_EQ(nullptr, list.items);
}

// Lists whose elements others point at keep them when growing fails.
TEST_F(ArrayTest, KeepingAppendsLeaveTheListAsItWasWhenGrowingFails) {
  g_destroyed = 0;
  PtrArray list(&CountDestroyed);
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(list.AppendKeeping(&list));
  g_failNextGrow = true;
  // Unlike Add(), a failed AppendKeeping() destroys nothing and leaves the capacity at 20, so the
  // append can simply be tried again.
  EXPECT_FALSE(list.AppendKeeping(&list));
  EXPECT_EQ(0, g_destroyed);
  EXPECT_EQ(20, list.count);
  EXPECT_EQ(20, list.capacity);
  g_failNextGrow = false;
  EXPECT_TRUE(list.AppendKeeping(&list));
  EXPECT_EQ(21, list.count);
  list.Clear();
  EXPECT_EQ(21, g_destroyed);

  RecordArray<Pair> records;
  records.AddKeeping(records.growStep)[0].a = 7;  // fills the first step
  ASSERT_EQ(records.capacity, records.count + records.growStep);
  // A whole step added to an empty list reserves two, so this second step fits without growing and
  // fills the storage exactly. The single record after it is then the first to need the failing
  // reallocation.
  records.AddKeeping(records.growStep);
  g_failNextGrow = true;
  EXPECT_EQ(nullptr, records.AddKeeping(1));
  ASSERT_EQ(2 * records.growStep, records.count);
  EXPECT_EQ(7, records.items[0].a);
}

}  // namespace
