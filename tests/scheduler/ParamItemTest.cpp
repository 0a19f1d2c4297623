// Parameter items: a counting pass sizes the block exactly, reads check the
// stored length, and a failed read leaves the cursor where it was.

#include "scheduler/ParamItem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Packs and unpacks length-prefixed items: a two-byte length, low byte first, then that many
// bytes. One writing call serves two passes: with a null cursor it adds sizes up, with a real one
// it stores bytes and counts the space down, so both passes must make the same calls. The readers
// advance cursor and remaining together, and only on success, so a caller may retry with another
// length.
TEST(ParamItem, CountingThenWritingFillsTheBufferExactly) {
  const DWORD number = 0x04030201;
  const char text[] = "abc";
  DWORD needed = 0;
  BYTE* counting = nullptr;
  ASSERT_TRUE(PutParamItem(&counting, &needed, &number, sizeof number));
  ASSERT_TRUE(PutParamItem(&counting, &needed, text, 3));
  ASSERT_TRUE(PutParamItem(&counting, &needed, nullptr, 0));
  // An item costs its length field plus its bytes: 6 + 5 + 2 = 13. An empty item still takes two.
  EXPECT_EQ(needed, 2u + 4 + 2 + 3 + 2);

  std::vector<BYTE> block(needed);
  BYTE* cursor = block.data();
  DWORD remaining = needed;
  ASSERT_TRUE(PutParamItem(&cursor, &remaining, &number, sizeof number));
  ASSERT_TRUE(PutParamItem(&cursor, &remaining, text, 3));
  ASSERT_TRUE(PutParamItem(&cursor, &remaining, nullptr, 0));
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(block, (std::vector<BYTE>{4, 0, 1, 2, 3, 4, 3, 0, 'a', 'b', 'c', 0, 0}));
  EXPECT_FALSE(PutParamItem(&cursor, &remaining, nullptr, 0)) << "not even a length fits";
}

TEST(ParamItem, AReadOfAnotherLengthFailsAndLeavesTheCursor) {
  const BYTE block[] = {3, 0, 'x', 'y', 'z', 9};
  const BYTE* cursor = block;
  DWORD remaining = sizeof block;
  BYTE out[4] = {};
  EXPECT_FALSE(GetParamItem(&cursor, &remaining, out, 4)) << "stored 3, expected 4";
  EXPECT_EQ(cursor, block);
  EXPECT_EQ(remaining, sizeof block);
  ASSERT_TRUE(GetParamItem(&cursor, &remaining, out, 3));
  EXPECT_EQ(out[2], 'z');
  EXPECT_EQ(remaining, 1u);
  EXPECT_FALSE(GetParamItem(&cursor, &remaining, out, 0)) << "one byte is no length";
  EXPECT_EQ(remaining, 1u);
}

TEST(ParamItem, AnItemLongerThanTheBytesLeftFails) {
  // The length claims 5 bytes but 2 follow, so checking it against the size of out alone would
  // read past the block.
  const BYTE block[] = {5, 0, 'a', 'b'};
  const BYTE* cursor = block;
  DWORD remaining = sizeof block;
  BYTE out[8];
  WORD length = 0;
  EXPECT_FALSE(GetParamItem(&cursor, &remaining, out, 5));
  EXPECT_FALSE(GetParamItemUpTo(&cursor, &remaining, out, 8, &length));
  EXPECT_EQ(cursor, block);
  const BYTE shortItem[] = {2, 0, 'a', 'b'};
  cursor = shortItem;
  remaining = sizeof shortItem;
  EXPECT_FALSE(GetParamItemUpTo(&cursor, &remaining, out, 1, &length)) << "longer than allowed";
  ASSERT_TRUE(GetParamItemUpTo(&cursor, &remaining, out, 2, &length));
  EXPECT_EQ(length, 2);
  EXPECT_EQ(remaining, 0u);
}

}  // namespace
