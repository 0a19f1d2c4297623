// The process heap and local memory: host allocations with a small header
// that keeps the block's size (for HeapSize, LocalSize and zeroing on growth)
// and a mark that catches frees of pointers that are not heap blocks.

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace {

constexpr size_t kLiveMark = 0x48656170426C6B31ull;  // "HeapBlk1"
constexpr size_t kFreedMark = 0x46726565426C6B31ull;

// 16 bytes, so blocks keep the host allocator's 16-byte alignment.
struct BlockHeader {
  size_t size;
  size_t mark;
};
static_assert(sizeof(BlockHeader) == 16, "heap blocks must stay 16-byte aligned");

// Any non-null value serves: there is one heap.
const HANDLE kProcessHeap = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x50484550));  // "PHEP"

BlockHeader* HeaderOf(LPCVOID block) {
  if (!block)
    return nullptr;
  auto* header = const_cast<BlockHeader*>(static_cast<const BlockHeader*>(block) - 1);
  return header->mark == kLiveMark ? header : nullptr;
}

void* Payload(BlockHeader* header) {
  return header + 1;
}

size_t Capacity(BlockHeader* header) {
  return malloc_usable_size(header) - sizeof(BlockHeader);
}

void* Allocate(size_t bytes, bool zero) {
  if (bytes > static_cast<size_t>(-1) - sizeof(BlockHeader)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t total = sizeof(BlockHeader) + bytes;
  auto* header = static_cast<BlockHeader*>(zero ? std::calloc(1, total) : std::malloc(total));
  if (!header) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  header->size = bytes;
  header->mark = kLiveMark;
  return Payload(header);
}

// Grows or shrinks a block, in place only unless mayMove. Null when it
// cannot; the block is then unchanged.
void* Resize(LPVOID block, size_t bytes, bool zero, bool mayMove) {
  BlockHeader* header = HeaderOf(block);
  if (!header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t oldSize = header->size;
  if (bytes <= Capacity(header)) {
    header->size = bytes;
  } else if (!mayMove || bytes > static_cast<size_t>(-1) - sizeof(BlockHeader)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  } else {
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + bytes));
    if (!moved) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    header = moved;
    header->size = bytes;
  }
  if (zero && bytes > oldSize)
    std::memset(static_cast<char*>(Payload(header)) + oldSize, 0, bytes - oldSize);
  return Payload(header);
}

bool Release(LPVOID block) {
  BlockHeader* header = HeaderOf(block);
  if (!header)
    return false;
  header->mark = kFreedMark;
  std::free(header);
  return true;
}

}  // namespace

// ---- Heap --------------------------------------------------------------------------

HANDLE GetProcessHeap() {
  return kProcessHeap;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes) {
  if (!heap)
    return nullptr;
  return Allocate(bytes, flags & HEAP_ZERO_MEMORY);
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, size_t bytes) {
  if (!heap)
    return nullptr;
  return Resize(block, bytes, flags & HEAP_ZERO_MEMORY, !(flags & HEAP_REALLOC_IN_PLACE_ONLY));
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
  if (!block)
    return TRUE;
  if (!heap || !Release(block)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

size_t HeapSize(HANDLE, DWORD, LPCVOID block) {
  BlockHeader* header = HeaderOf(block);
  if (!header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<size_t>(-1);
  }
  return header->size;
}

// ---- Local memory ------------------------------------------------------------------

HLOCAL LocalAlloc(UINT flags, size_t bytes) {
  return Allocate(bytes, flags & LMEM_ZEROINIT);
}

HLOCAL LocalReAlloc(HLOCAL block, size_t bytes, UINT flags) {
  return Resize(block, bytes, flags & LMEM_ZEROINIT, flags & LMEM_MOVEABLE);
}

HLOCAL LocalFree(HLOCAL block) {
  if (!block || Release(block))
    return nullptr;
  SetLastError(ERROR_INVALID_HANDLE);
  return block;
}

size_t LocalSize(HLOCAL block) {
  BlockHeader* header = HeaderOf(block);
  if (!header) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return header->size;
}
