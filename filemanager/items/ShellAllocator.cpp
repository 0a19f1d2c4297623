// The library's allocator: the process heap of the C library.

#include "filemanager/items/ShellAllocator.h"

#include <cstdlib>

void* ShellAllocator::Alloc(size_t size) {
  return std::malloc(size);
}

void* ShellAllocator::Realloc(void* block, size_t size) {
  return std::realloc(block, size);
}

void ShellAllocator::Free(void* block) {
  std::free(block);
}

namespace {

// The allocator has no state; a derived final type gives it a public
// destructor for the static object.
class ProcessAllocator final : public ShellAllocator {};

}  // namespace

ShellAllocator* ShellAllocator::Instance() {
  static ProcessAllocator allocator;
  return &allocator;
}

int GetShellAllocator(ShellAllocator** allocator) {
  if (allocator)
    *allocator = ShellAllocator::Instance();
  return 1;
}
