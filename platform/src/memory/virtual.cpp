// Reserved and committed address space on host mappings. A reservation is an
// inaccessible mapping that starts on a 64 KB boundary; committing opens
// pages for access, decommitting closes them and drops their contents.

#include <windows.h>

#include <cerrno>
#include <map>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Address space is reserved as inaccessible host mappings, noted by base and length in one map,
// and pages inside them are opened and closed by changing their protection. VirtualAlloc and
// VirtualFree sort the request by its flags and pass it on; one mutex covers both the map and the
// host calls, so the two change together. Committing and decommitting leave the map alone and need
// a range that lies within a single reservation.
constexpr uintptr_t kGranularity = 64 * 1024;

struct Reservations {
  std::mutex mutex;
  std::map<uintptr_t, size_t> regions;  // base -> length
};

Reservations& State() {
  // Never destroyed, so calls made while the process is shutting down still find it.
  static auto* state = new Reservations;
  return *state;
}

uintptr_t PageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

uintptr_t RoundDown(uintptr_t value, uintptr_t unit) {
  return value / unit * unit;
}

bool RoundUp(uintptr_t value, uintptr_t unit, uintptr_t* rounded) {
  // Refuses a value whose rounding would pass the top of the address space and wrap to a small
  // number.
  if (value > UINTPTR_MAX - (unit - 1))
    return false;
  *rounded = (value + unit - 1) / unit * unit;
  return true;
}

bool HostProtection(DWORD protect, int* protection) {
  // The match is exact: a protection combined with a modifier bit falls to the default and is
  // refused.
  switch (protect) {
    case PAGE_NOACCESS: *protection = PROT_NONE; return true;
    case PAGE_READONLY: *protection = PROT_READ; return true;
    case PAGE_READWRITE: *protection = PROT_READ | PROT_WRITE; return true;
    default: return false;
  }
}

// The reservation holding [begin, end), or regions.end().
std::map<uintptr_t, size_t>::iterator FindRegionLocked(uintptr_t begin, uintptr_t end) {
  auto& regions = State().regions;
  // Finds the first region based above begin, so the one before it is the only candidate. For a
  // region at 0x10000 of length 0x3000, a range ending at 0x13000 fits and one ending at 0x14000
  // does not.
  auto after = regions.upper_bound(begin);
  if (after == regions.begin())
    return regions.end();
  auto region = std::prev(after);
  if (end > region->first + region->second)
    return regions.end();
  return region;
}

// A new inaccessible mapping of length bytes on a 64 KB boundary, at wanted
// when it is not 0. Returns 0 when the space is taken or missing.
uintptr_t MapReservation(uintptr_t wanted, size_t length) {
  if (wanted) {
    // MAP_FIXED_NOREPLACE makes the call fail where something is already mapped; plain MAP_FIXED
    // would silently replace it.
    void* at = mmap(reinterpret_cast<void*>(wanted), length, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (at == MAP_FAILED)
      return 0;
    if (reinterpret_cast<uintptr_t>(at) != wanted) {  // an old kernel ignored the flag
      munmap(at, length);
      return 0;
    }
    return wanted;
  }
  // The host aligns to pages only, so up to 64 KB less one page may have to be skipped to reach a
  // boundary. With 4 KB pages, a start of 0x7F001000 loses 0xF000 bytes at the front and none at
  // the tail.
  size_t padded = length + kGranularity - PageSize();
  void* at = mmap(nullptr, padded, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (at == MAP_FAILED)
    return 0;
  auto start = reinterpret_cast<uintptr_t>(at);
  uintptr_t base = (start + kGranularity - 1) & ~(kGranularity - 1);
  if (base > start)
    munmap(at, base - start);
  uintptr_t tail = start + padded - (base + length);
  // A tail of 0 is left out because munmap rejects a zero length.
  if (tail)
    munmap(reinterpret_cast<void*>(base + length), tail);
  return base;
}

LPVOID Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

LPVOID Reserve(uintptr_t address, size_t size, bool commit, int protection) {
  uintptr_t base = RoundDown(address, kGranularity);
  uintptr_t end;
  // The start goes down to 64 KB and the end up to a page: with 4 KB pages, address 0x12345 and
  // size 0x1000 give 0x10000 to 0x14000. An end below address means the sum wrapped.
  if (!RoundUp(address + size, PageSize(), &end) || end < address)
    return Fail(ERROR_INVALID_PARAMETER);
  size_t length = end - base;
  std::lock_guard<std::mutex> guard(State().mutex);
  uintptr_t mapped = MapReservation(base, length);
  // Without an address any place would have done, so failure means no room; with one, that place
  // could not be had.
  if (!mapped)
    return Fail(address ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
  // A fresh mapping is already inaccessible, so PROT_NONE needs no call. On failure the mapping is
  // undone before it was ever recorded.
  if (commit && protection != PROT_NONE && mprotect(reinterpret_cast<void*>(mapped), length, protection) != 0) {
    munmap(reinterpret_cast<void*>(mapped), length);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  State().regions[mapped] = length;
  return reinterpret_cast<LPVOID>(mapped);
}

LPVOID Commit(uintptr_t address, size_t size, int protection) {
  uintptr_t begin = RoundDown(address, PageSize());
  uintptr_t end;
  if (!RoundUp(address + size, PageSize(), &end) || end < address)
    return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(State().mutex);
  if (FindRegionLocked(begin, end) == State().regions.end())
    return Fail(ERROR_INVALID_ADDRESS);
  // Committing pages again changes their protection and keeps their contents; pages not yet
  // written read as zero.
  if (mprotect(reinterpret_cast<void*>(begin), end - begin, protection) != 0)
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  // The page start is returned, which may lie below the address asked for.
  return reinterpret_cast<LPVOID>(begin);
}

BOOL Release(uintptr_t address, size_t size) {
  std::lock_guard<std::mutex> guard(State().mutex);
  auto region = State().regions.find(address);
  // A release takes the whole reservation: the address must be its exact base and the size 0.
  if (size != 0 || region == State().regions.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  munmap(reinterpret_cast<void*>(region->first), region->second);
  State().regions.erase(region);
  return TRUE;
}

BOOL Decommit(uintptr_t address, size_t size) {
  std::lock_guard<std::mutex> guard(State().mutex);
  uintptr_t begin = RoundDown(address, PageSize());
  uintptr_t end;
  if (size == 0) {
    auto region = State().regions.find(address);  // size 0: the whole region from its base
    if (region == State().regions.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    end = region->first + region->second;
  } else if (!RoundUp(address + size, PageSize(), &end) || end < address) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (FindRegionLocked(begin, end) == State().regions.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  void* pages = reinterpret_cast<void*>(begin);
  madvise(pages, end - begin, MADV_DONTNEED);  // private anonymous pages read as zero afterwards
  // The range stays reserved and recorded, so it can be committed again, and then reads as zero.
  mprotect(pages, end - begin, PROT_NONE);
  return TRUE;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, size_t size, DWORD allocationType, DWORD protect) {
  int protection;
  // Other allocation flags are masked off and have no effect.
  DWORD kind = allocationType & (MEM_RESERVE | MEM_COMMIT);
  if (size == 0 || kind == 0 || !HostProtection(protect, &protection))
    return Fail(ERROR_INVALID_PARAMETER);
  auto at = reinterpret_cast<uintptr_t>(address);
  // A commit without an address has no reservation to work in, so it makes its own and opens it in
  // one step.
  if ((kind & MEM_RESERVE) || !address)
    return Reserve(at, size, kind & MEM_COMMIT, protection);
  return Commit(at, size, protection);
}

BOOL VirtualFree(LPVOID address, size_t size, DWORD freeType) {
  auto at = reinterpret_cast<uintptr_t>(address);
  // Compared whole, so the two free types combined match neither branch and are refused.
  if (freeType == MEM_RELEASE)
    return Release(at, size);
  if (freeType == MEM_DECOMMIT)
    return Decommit(at, size);
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
