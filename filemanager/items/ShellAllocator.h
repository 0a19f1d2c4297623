// The file manager library's one allocator: every item, and every other
// block that crosses the library's interface, is allocated and freed
// through it, so that code outside the library frees what it received.
#pragma once

#include <windows.h>

#include <cstddef>

class ShellAllocator {
 public:
  // Slot order is fixed: code built apart from the library calls through it.
  virtual void* Alloc(size_t size);
  virtual void* Realloc(void* block, size_t size);
  virtual void Free(void* block);

  // The process-wide allocator (never destroyed).
  static ShellAllocator* Instance();

 protected:
  ~ShellAllocator() = default;
};

// Hands out the allocator; always 1.
int GetShellAllocator(ShellAllocator** allocator);
