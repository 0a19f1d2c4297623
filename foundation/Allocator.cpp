/*
 * Gives out memory from the process heap or, for large requests, from a virtual memory region of
 * its own, and builds bitmaps whose pixels the program can reach. A header word in front of each
 * block records which source it came from, and Realloc and Free go by that word alone. Allocation
 * failures pass through an optional low-memory handler before they are reported. CreateDib takes
 * its header block from Alloc and puts another word in front of it, which tells DestroyDib whether
 * the pixels belong to the bitmap or to a separate region.
 */
#include "foundation/Allocator.h"

#include <cstdint>
#include <cstring>
#include <new>

Allocator* TheAllocator = nullptr;

namespace {

// The header word sits in the last four bytes of a prefix that keeps the
// caller's block aligned as the heap aligns its own blocks.
constexpr size_t kPrefixBytes = 16;
constexpr size_t kHeaderWordBytes = 4;
constexpr int kRetryHandlerCalls = 3;
constexpr int kDibSectionTries = 4;
// The platform's call that wraps existing pixel memory in a bitmap is
// exported by ordinal only.
constexpr UINT_PTR kBitmapOverBitsOrdinal = 946;

typedef HBITMAP (*BitmapOverBitsFn)(const BITMAPINFO* info, int stride, void* bits);

DWORD* HeaderOf(void* block) {
  return reinterpret_cast<DWORD*>(static_cast<BYTE*>(block) - kHeaderWordBytes);
}

BYTE* RawOf(void* block) { return static_cast<BYTE*>(block) - kPrefixBytes; }

// With raw at 0x1000 the header word lies at 0x100C and the caller's block starts at 0x1010. A
// header of 0 marks a heap block; any other value is a region's total size, prefix included.
void* BlockOf(void* raw, DWORD header) {
  void* block = static_cast<BYTE*>(raw) + kPrefixBytes;
  *HeaderOf(block) = header;
  return block;
}

bool UsesVirtualMemory(size_t bytes) { return bytes >= Allocator::kVirtualThreshold - kHeaderWordBytes; }

// The committed size of a region lives in a 32-bit word.
bool TotalFor(size_t bytes, size_t* total) {
  // The largest size accepted is 0xFFFFFFEF, whose total is 0xFFFFFFFF; one byte more would no
  // longer fit the header word.
  if (bytes > 0xFFFFFFFFu - kPrefixBytes) return false;
  *total = bytes + kPrefixBytes;
  return true;
}

void* RawVirtualAlloc(size_t total) {
  void* region = VirtualAlloc(nullptr, total, MEM_RESERVE, PAGE_NOACCESS);
  if (region == nullptr) return nullptr;
  if (VirtualAlloc(region, total, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    // Without this release a failed commit would leave the address range reserved with nobody
    // holding its address.
    VirtualFree(region, 0, MEM_RELEASE);
    return nullptr;
  }
  return region;
}

// Even a request for 0 bytes gives a real block, as the prefix is still allocated. Heap memory
// comes with undefined contents, so callers clear what they need cleared.
void* RawAlloc(size_t bytes) {
  size_t total = 0;
  if (!TotalFor(bytes, &total)) return nullptr;
  if (UsesVirtualMemory(bytes)) {
    void* raw = RawVirtualAlloc(total);
    return raw == nullptr ? nullptr : BlockOf(raw, static_cast<DWORD>(total));
  }
  void* raw = HeapAlloc(GetProcessHeap(), 0, total);
  return raw == nullptr ? nullptr : BlockOf(raw, 0);
}

// On failure the old block and its header stay as they were, so the caller still owns it.
void* RawRealloc(void* block, size_t bytes) {
  size_t total = 0;
  if (!TotalFor(bytes, &total)) return nullptr;
  BYTE* raw = RawOf(block);
  const DWORD header = *HeaderOf(block);
  // A heap block stays in the heap however large it grows: its header remains 0 even past the size
  // at which Alloc would choose a region.
  if (header == 0) {
    void* moved = HeapReAlloc(GetProcessHeap(), 0, raw, total);
    return moved == nullptr ? nullptr : BlockOf(moved, 0);
  }
  // A region cannot move: it grows within what was reserved for it.
  if (VirtualAlloc(raw, total, MEM_COMMIT, PAGE_READWRITE) == nullptr) return nullptr;
  *HeaderOf(block) = static_cast<DWORD>(total);
  return block;
}

// The base must be the address the reservation returned. The release takes a size of 0 because it
// gives back the whole reservation.
void ReleaseVirtual(void* base, size_t size) {
  VirtualFree(base, size, MEM_DECOMMIT);
  VirtualFree(base, 0, MEM_RELEASE);
}

struct DibLayout {
  DWORD stride;
  DWORD imageSize;
  DWORD paletteEntries;  // 0 above 8 bits per pixel
};

bool ComputeDibLayout(int width, int height, int bitsPerPixel, DibLayout* layout) {
  if (width <= 0 || height == 0 || bitsPerPixel <= 0 || bitsPerPixel > 32) return false;
  const uint64_t rowBits = static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerPixel);
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) >> 3
  // is 18, and clearing the low two bits gives 16.
  const uint64_t stride = ((rowBits + 31) >> 3) & ~static_cast<uint64_t>(3);
  // A negative height asks for top-down rows and counts by its size. Widening before the negation
  // keeps the lowest int value from overflowing.
  const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  const uint64_t image = stride * rows;
  // The products are formed in 64 bits, so they reach this test unwrapped; what passes fits a
  // signed 32-bit value, as the stride argument of the wrapping call needs.
  if (stride > 0x7FFFFFFF || image > 0x7FFFFFFF) return false;
  layout->stride = static_cast<DWORD>(stride);
  layout->imageSize = static_cast<DWORD>(image);
  layout->paletteEntries = bitsPerPixel <= 8 ? (1u << bitsPerPixel) : 0;
  return true;
}

RGBQUAD Colour(DWORD rgb) {
  RGBQUAD quad;
  quad.rgbRed = static_cast<BYTE>(rgb >> 16);
  quad.rgbGreen = static_cast<BYTE>(rgb >> 8);
  quad.rgbBlue = static_cast<BYTE>(rgb);
  quad.rgbReserved = 0;
  return quad;
}

constexpr DWORD kSixteenColours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                       0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Fills the colour table and answers the number of colours used.
DWORD FillPalette(RGBQUAD* table, int bitsPerPixel, DWORD entries, const RGBQUAD* colours, int colourCount) {
  if (colours != nullptr && colourCount > 0) {
    // Extra colours are dropped: 20 colours at 4 bits per pixel give 16. With fewer, the remaining
    // entries keep the zeros CreateDib put there, and the count returned goes into biClrUsed.
    const DWORD count = static_cast<DWORD>(colourCount) < entries ? static_cast<DWORD>(colourCount) : entries;
    memcpy(table, colours, count * sizeof(RGBQUAD));
    return count;
  }
  // Default colours: black and white for 1 bit, the fixed sixteen for 4, otherwise a grey ramp in
  // which entry 5 becomes 0x050505.
  for (DWORD i = 0; i < entries; ++i) {
    if (bitsPerPixel == 1)
      table[i] = Colour(i == 0 ? 0x000000 : 0xFFFFFF);
    else if (bitsPerPixel == 4)
      table[i] = Colour(kSixteenColours[i]);
    else
      table[i] = Colour(i * 0x010101u);
  }
  return entries;
}

// Sets the compression and, for bit fields, the three masks.
void FillMasks(BITMAPINFO* info, int bitsPerPixel, const RGBQUAD* colours, int colourCount) {
  DWORD* masks = reinterpret_cast<DWORD*>(info->bmiColors);
  // Above 8 bits per pixel there is no palette, so exactly three "colours" are taken as the raw
  // red, green and blue masks.
  if (colours != nullptr && colourCount == 3) {
    memcpy(masks, colours, 3 * sizeof(DWORD));
    info->bmiHeader.biCompression = BI_BITFIELDS;
  } else if (bitsPerPixel == 16) {
    // Five bits of red, six of green, five of blue. Under BI_RGB, GDI would read 16-bit pixels as
    // five bits each.
    masks[0] = 0xF800;
    masks[1] = 0x07E0;
    masks[2] = 0x001F;
    info->bmiHeader.biCompression = BI_BITFIELDS;
  } else {
    info->bmiHeader.biCompression = BI_RGB;
  }
}

// Valid just for an info block made by CreateDib, which allocates this word in front of it. The
// word is also the start of the allocated block, so it is the address to free.
DWORD* FallbackWordOf(BITMAPINFO* info) {
  return reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(info) - sizeof(DWORD));
}

}  // namespace

DWORD Allocator::BlockHeader(const void* block) { return *HeaderOf(const_cast<void*>(block)); }

DWORD DibInfoFallbackBytes(const DibInfo& dib) {
  return dib.info == nullptr ? 0 : *FallbackWordOf(dib.info);
}

// With a handler that keeps answering true there are up to five attempts: one at first, one after
// each of three calls, and one last. That last attempt also picks up memory released by a handler
// that then answered false. Without a handler it is simply a second try.
template <typename Attempt>
void* Allocator::WithRetries(size_t bytes, Attempt attempt) {
  void* result = attempt();
  if (result != nullptr) return result;
  if (m_lowMemoryHandler != nullptr) {
    for (int call = 1; call <= kRetryHandlerCalls; ++call) {
      if (!m_lowMemoryHandler(call, bytes)) break;
      result = attempt();
      if (result != nullptr) return result;
    }
  }
  return attempt();
}

void* Allocator::Alloc(size_t bytes) {
  return WithRetries(bytes, [bytes] { return RawAlloc(bytes); });
}

void* Allocator::Realloc(void* block, size_t bytes) {
  if (block == nullptr) return Alloc(bytes);
  return WithRetries(bytes, [block, bytes] { return RawRealloc(block, bytes); });
}

void Allocator::Free(void* block) {
  if (block == nullptr) return;
  const DWORD header = *HeaderOf(block);
  if (header == 0)
    HeapFree(GetProcessHeap(), 0, RawOf(block));
  else
    ReleaseVirtual(RawOf(block), header);
}

// alignMask is the alignment less one. With a mask of 15, 4-byte pointers and raw at 0x1000, the
// earliest start is 0x1004, the aligned block 0x1010, and raw is stored at 0x100C for FreeAligned.
void* Allocator::AllocAligned(size_t bytes, size_t alignMask) {
  if ((alignMask & (alignMask + 1)) != 0) return nullptr;  // not one less than a power of two
  const size_t slack = 2 * alignMask + sizeof(void*);
  // The mask is tested first, so a slack that wrapped for a huge mask is never used.
  if (alignMask > SIZE_MAX / 4 || bytes > SIZE_MAX - slack) return nullptr;
  BYTE* raw = static_cast<BYTE*>(Alloc(bytes + slack));
  if (raw == nullptr) return nullptr;
  const uintptr_t earliest = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
  const uintptr_t aligned = (earliest + alignMask) & ~static_cast<uintptr_t>(alignMask);
  void** slot = reinterpret_cast<void**>(aligned - sizeof(void*));
  *slot = raw;
  return reinterpret_cast<void*>(aligned);
}

// Takes blocks from AllocAligned; Free would look for its header in the wrong place on them, as
// FreeAligned would on a block from Alloc.
void Allocator::FreeAligned(void* block) {
  if (block == nullptr) return;
  Free(*reinterpret_cast<void**>(static_cast<BYTE*>(block) - sizeof(void*)));
}

void Allocator::SetLowMemoryHandler(LowMemoryHandler handler) { m_lowMemoryHandler = handler; }

// Unlike WithRetries, this ignores the handler's answer and calls it after the fourth failure too.
// The image size merely tells the handler how much is wanted.
HBITMAP Allocator::CreateDibSectionWithRetries(const BITMAPINFO* info, void** bits, DWORD imageSize) {
  for (int tryNumber = 1; tryNumber <= kDibSectionTries; ++tryNumber) {
    HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, bits, nullptr, 0);
    if (bitmap != nullptr) return bitmap;
    *bits = nullptr;
    if (m_lowMemoryHandler != nullptr) m_lowMemoryHandler(tryNumber, imageSize);
  }
  return nullptr;
}

BOOL Allocator::CreateDib(DibInfo* out, int width, int height, int bitsPerPixel, const RGBQUAD* colours,
                          int colourCount) {
  if (out == nullptr) return FALSE;
  // Cleared before the first check that can fail, so a FALSE result leaves the caller nothing to
  // free.
  out->info = nullptr;
  out->bitmap = nullptr;
  out->bits = nullptr;
  DibLayout layout;
  if (!ComputeDibLayout(width, height, bitsPerPixel, &layout)) return FALSE;

  // Room for three masks is needed even where the palette is smaller or absent: 1 bit needs 2
  // entries but gets 3, 8 bits gets 256.
  const DWORD tableEntries = layout.paletteEntries > 3 ? layout.paletteEntries : 3;
  const size_t infoBytes = sizeof(BITMAPINFOHEADER) + tableEntries * sizeof(RGBQUAD);
  BYTE* block = static_cast<BYTE*>(Alloc(sizeof(DWORD) + infoBytes));
  if (block == nullptr) return FALSE;
  // The zero in the leading word means the bitmap owns its pixels; it changes only when the
  // fallback below supplies them.
  memset(block, 0, sizeof(DWORD) + infoBytes);
  BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(block + sizeof(DWORD));
  out->info = info;

  BITMAPINFOHEADER& header = info->bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitsPerPixel);
  header.biCompression = BI_RGB;
  header.biSizeImage = layout.imageSize;
  header.biClrUsed = layout.paletteEntries;
  if (bitsPerPixel <= 8)
    header.biClrUsed = FillPalette(info->bmiColors, bitsPerPixel, layout.paletteEntries, colours, colourCount);
  else
    FillMasks(info, bitsPerPixel, colours, colourCount);

  out->bitmap = CreateDibSectionWithRetries(info, &out->bits, layout.imageSize);
  if (out->bitmap == nullptr) {
    // No section to be had: plain committed memory, wrapped in a bitmap
    // when the platform offers the call, else the bits alone.
    out->bits = RawVirtualAlloc(layout.imageSize);
    if (out->bits != nullptr) {
      *FallbackWordOf(info) = layout.imageSize;
      auto wrap = reinterpret_cast<BitmapOverBitsFn>(GetProcAddressW(
          GetModuleHandleW(u"coredll.dll"), reinterpret_cast<LPCWSTR>(kBitmapOverBitsOrdinal)));
      out->bitmap = wrap != nullptr ? wrap(info, static_cast<int>(layout.stride), out->bits) : nullptr;
      // The marker is not null, so bits without a bitmap pass the success test below; DestroyDib
      // knows not to delete it.
      if (out->bitmap == nullptr) out->bitmap = kNoDibBitmap;
    }
  }
  if (out->bitmap == nullptr || out->bits == nullptr) {
    DestroyDib(out);
    return FALSE;
  }
  // A height of -3 is recorded as 3 once the bitmap exists; the rows stay top-down, which the
  // header then no longer shows.
  if (header.biHeight < 0) header.biHeight = -header.biHeight;
  return TRUE;
}

int Allocator::DestroyDib(DibInfo* dib) {
  if (dib == nullptr) return 0;
  // The bitmap goes before the pixels, since one wrapped around the fallback region still refers
  // to that memory.
  if (dib->bitmap != nullptr && dib->bitmap != kNoDibBitmap) DeleteObject(dib->bitmap);
  if (dib->info != nullptr) {
    const DWORD fallbackBytes = *FallbackWordOf(dib->info);
    if (fallbackBytes != 0 && dib->bits != nullptr) ReleaseVirtual(dib->bits, fallbackBytes);
    Free(FallbackWordOf(dib->info));
  }
  // With the fields cleared, a second call on the same record does nothing.
  dib->info = nullptr;
  dib->bitmap = nullptr;
  dib->bits = nullptr;
  return 0;
}

BOOL CreateAllocator() {
  // A repeated call keeps the existing object, together with the handler set on it.
  if (TheAllocator != nullptr) return TRUE;
  TheAllocator = new (std::nothrow) Allocator();
  return TheAllocator != nullptr;
}

void DestroyAllocator() {
  delete TheAllocator;
  TheAllocator = nullptr;
}
