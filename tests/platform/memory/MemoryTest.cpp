/*
 * Covers the three families of memory calls: the process heap, LocalAlloc blocks and pages from
 * VirtualAlloc. The tests fill blocks with a known byte and look at them again after each resize,
 * commit or decommit, which shows what was kept and what was cleared. Refused calls are checked
 * too, along with what they leave behind.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

namespace {

// Stops at the first byte that differs. A size of 0 gives true.
bool AllBytesAre(const void* block, size_t size, unsigned char value) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != value)
      return false;
  }
  return true;
}

TEST(Heap, BlocksKeepTheirSizeAndZeroGrowthWhenAsked) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  EXPECT_TRUE(AllBytesAre(block, 100, 0));
  EXPECT_EQ(HeapSize(heap, 0, block), 100u);
  // A pattern other than zero, so that old contents and cleared bytes can be told apart after the
  // resizes.
  std::memset(block, 0xAB, 100);
  block = static_cast<unsigned char*>(HeapReAlloc(heap, 0, block, 10));  // shrink: dirty the tail
  ASSERT_NE(block, nullptr);
  // Growth has to be zeroed from byte 10, the size last asked for. Bytes 10 to 99 may still hold
  // 0xAB from before the shrink.
  block = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 100000));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllBytesAre(block, 10, 0xAB));
  EXPECT_TRUE(AllBytesAre(block + 10, 100000 - 10, 0));
  EXPECT_EQ(HeapSize(heap, 0, block), 100000u);
  // The result is not assigned to block: a refused resize leaves the old block valid, and it is
  // still needed and freed below.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, block, 10000000), nullptr);
  EXPECT_EQ(HeapSize(heap, 0, block), 100000u);  // unchanged after the refusal
  EXPECT_TRUE(HeapFree(heap, 0, block));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
}

TEST(Heap, ZeroSizedBlocksAreDistinct) {
  void* first = HeapAlloc(GetProcessHeap(), 0, 0);
  void* second = HeapAlloc(GetProcessHeap(), 0, 0);
  // An allocation of 0 bytes still has to give a pointer of its own, because null would read as
  // failure.
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  HeapFree(GetProcessHeap(), 0, first);
  HeapFree(GetProcessHeap(), 0, second);
}

TEST(Heap, ForeignPointerIsRefused) {
  // Aligned to 16 and then offset by 32, so the pointer is aligned just like a heap block and has
  // readable bytes before it. Alignment alone cannot give it away.
  alignas(16) unsigned char stack[64] = {};
  SetLastError(0);
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, stack + 32));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LocalMemory, FixedBlocksMoveOnlyWhenAllowed) {
  auto* block = static_cast<unsigned char*>(LocalAlloc(LPTR, 32));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllBytesAre(block, 32, 0));
  EXPECT_EQ(LocalSize(block), 32u);
  std::memset(block, 7, 32);
  // Without LMEM_MOVEABLE the block may not change its address, so growth to 1 MiB is refused and
  // the old block stays as it was.
  EXPECT_EQ(LocalReAlloc(block, 1 << 20, LMEM_ZEROINIT), nullptr);  // cannot grow in place
  EXPECT_EQ(LocalSize(block), 32u);
  // Here the flag only permits a new address. The result is still a plain pointer, and block must
  // not be used after it.
  auto* moved = static_cast<unsigned char*>(LocalReAlloc(block, 1 << 20, LMEM_MOVEABLE | LMEM_ZEROINIT));
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(AllBytesAre(moved, 32, 7));
  EXPECT_TRUE(AllBytesAre(moved + 32, (1 << 20) - 32, 0));
  // LocalFree returns null on success.
  EXPECT_EQ(LocalFree(moved), nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(VirtualMemory, ReserveCommitDecommitRelease) {
  const size_t reserved = 1 << 20;
  auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  // Reservations start on a boundary of 64 KiB.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % (64 * 1024), 0u);

  // 128 KiB into the reservation, so the page is aligned and is not the base, which the refused
  // release below relies on.
  unsigned char* page = base + 128 * 1024;
  ASSERT_EQ(VirtualAlloc(page + 10, 100, MEM_COMMIT, PAGE_READWRITE), page);  // whole pages from the page start
  EXPECT_TRUE(AllBytesAre(page, 4096, 0));
  std::memset(page, 0x5A, 4096);
  ASSERT_EQ(VirtualAlloc(page, 4096, MEM_COMMIT, PAGE_READWRITE), page);  // committing again keeps the contents
  EXPECT_TRUE(AllBytesAre(page, 4096, 0x5A));

  EXPECT_TRUE(VirtualFree(page, 4096, MEM_DECOMMIT));
  // Decommitting gives up the page's memory but keeps its addresses reserved, so it can be
  // committed again.
  ASSERT_EQ(VirtualAlloc(page, 4096, MEM_COMMIT, PAGE_READWRITE), page);
  EXPECT_TRUE(AllBytesAre(page, 4096, 0));  // decommitted pages lost their contents

  EXPECT_FALSE(VirtualFree(page, 0, MEM_RELEASE));  // not the reservation's base
  EXPECT_FALSE(VirtualFree(base, reserved, MEM_RELEASE));  // release takes size 0
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  // The release gave up the whole range, so page no longer lies in a reservation.
  EXPECT_EQ(VirtualAlloc(page, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST(VirtualMemory, CommitOutsideAnyReservationFails) {
  auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, 64 * 1024, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  // 60 KiB plus 8 KiB is 68 KiB, past the 64 KiB reserved, although the start lies inside.
  EXPECT_EQ(VirtualAlloc(base + 60 * 1024, 8 * 1024, MEM_COMMIT, PAGE_READWRITE), nullptr);  // runs past the end
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_NOACCESS), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE, 0x40), nullptr);  // executable pages are not offered
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST(VirtualMemoryDeathTest, UncommittedPagesCannotBeTouched) {
  // This style starts the test program afresh for the child process instead of relying on a bare
  // fork, which matters when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Volatile keeps the compiler from dropping the write below. Asking for PAGE_READWRITE while
  // reserving does not commit anything.
  auto* base = static_cast<volatile unsigned char*>(VirtualAlloc(nullptr, 64 * 1024, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  // The write happens in a child process, so this one survives to release the range.
  EXPECT_DEATH(base[100] = 1, "");
  VirtualFree(const_cast<unsigned char*>(base), 0, MEM_RELEASE);
}

}  // namespace
