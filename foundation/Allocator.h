// The program's allocator for large buffers and device-independent bitmaps.
// Small blocks come from the process heap; blocks of 2 MB and more get a
// virtual-memory region of their own, so that a large ring buffer can go back
// to the system whole and does not fragment the heap. A low-memory handler,
// when one is set, may free memory between retries.
#pragma once

#include <windows.h>

// Called with the attempt number (from 1) and the byte count of the failed
// request; true when it freed memory and the request should be tried again.
typedef BOOL (*LowMemoryHandler)(int attempt, size_t bytes);

// A bitmap made by Allocator::CreateDib. info is allocator memory that starts
// one word before the BITMAPINFO (see DibInfoFallbackBytes); bitmap is
// kNoDibBitmap when only the pixel memory could be had.
struct DibInfo {
  BITMAPINFO* info;
  HBITMAP bitmap;
  void* bits;
};

#define kNoDibBitmap (reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(-1)))

class Allocator {
 public:
  Allocator() = default;
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  // A DIB of width x |height| pixels (a negative height asks for top-down
  // rows). Up to 8 bits per pixel the colours (colourCount entries) or a
  // default palette fill the table; above 8 bits three colours are taken as
  // the red, green and blue masks. On success *out owns everything and
  // DestroyDib frees it; on failure *out is all null and the result FALSE.
  [[nodiscard]] virtual BOOL CreateDib(DibInfo* out, int width, int height, int bitsPerPixel, const RGBQUAD* colours,
                                       int colourCount);
  // Frees what CreateDib made and nulls the fields; always 0.
  virtual int DestroyDib(DibInfo* dib);
  // A block of bytes, or null after the retries. Freed by Free.
  [[nodiscard]] virtual void* Alloc(size_t bytes);
  // Null pointer: as Alloc. Heap blocks stay on the heap at any size; a
  // virtual-memory block grows only within its reserved region. Null when
  // the block cannot take the size; the old block is then untouched.
  [[nodiscard]] virtual void* Realloc(void* block, size_t bytes);
  virtual void Free(void* block);
  // A block whose address is a multiple of alignMask + 1 (a power of two).
  // Freed by FreeAligned only.
  [[nodiscard]] virtual void* AllocAligned(size_t bytes, size_t alignMask);
  virtual void FreeAligned(void* block);
  virtual void SetLowMemoryHandler(LowMemoryHandler handler);
  virtual ~Allocator() = default;

  // Requests from this many bytes on (the header word included) get a
  // virtual-memory region of their own.
  static constexpr size_t kVirtualThreshold = 0x200000;

  // For tests: 0 for a heap block, else the committed size of the region.
  static DWORD BlockHeader(const void* block);

 private:
  template <typename Attempt>
  void* WithRetries(size_t bytes, Attempt attempt);

  HBITMAP CreateDibSectionWithRetries(const BITMAPINFO* info, void** bits, DWORD imageSize);

  LowMemoryHandler m_lowMemoryHandler = nullptr;
};

// The size of the fallback pixel memory recorded before a DIB's info (0 when
// the pixels belong to a DIB section).
DWORD DibInfoFallbackBytes(const DibInfo& dib);

// The one allocator of the program, or null before CreateAllocator.
extern Allocator* TheAllocator;

// Creates the allocator unless it exists; false when memory ran out.
[[nodiscard]] BOOL CreateAllocator();
void DestroyAllocator();
