// Thread-local storage slots. Each slot index carries a generation, bumped
// when the index is allocated, so a value another thread stored under an
// earlier owner of the index reads as null, as a fresh slot must.

#include <windows.h>

#include <mutex>

namespace {

struct SlotValue {
  LPVOID value;
  unsigned generation;
};

struct TlsIndexes {
  std::mutex mutex;
  bool used[TLS_MINIMUM_AVAILABLE] = {};
  unsigned generation[TLS_MINIMUM_AVAILABLE] = {};
};

TlsIndexes& Indexes() {
  static TlsIndexes* indexes = new TlsIndexes;
  return *indexes;
}

thread_local SlotValue t_slots[TLS_MINIMUM_AVAILABLE];

// The index's generation, or 0 when the index is not allocated.
unsigned LiveGeneration(DWORD index) {
  if (index >= TLS_MINIMUM_AVAILABLE)
    return 0;
  TlsIndexes& indexes = Indexes();
  std::lock_guard<std::mutex> guard(indexes.mutex);
  return indexes.used[index] ? indexes.generation[index] : 0;
}

}  // namespace

DWORD TlsAlloc() {
  TlsIndexes& indexes = Indexes();
  std::lock_guard<std::mutex> guard(indexes.mutex);
  for (DWORD index = 0; index < TLS_MINIMUM_AVAILABLE; ++index) {
    if (!indexes.used[index]) {
      indexes.used[index] = true;
      ++indexes.generation[index];  // starts at 1: 0 means "never set"
      return index;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  TlsIndexes& indexes = Indexes();
  std::lock_guard<std::mutex> guard(indexes.mutex);
  if (index >= TLS_MINIMUM_AVAILABLE || !indexes.used[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  indexes.used[index] = false;
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  unsigned generation = LiveGeneration(index);
  if (generation == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);  // callers tell a stored null from a failure by it
  const SlotValue& slot = t_slots[index];
  return slot.generation == generation ? slot.value : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  unsigned generation = LiveGeneration(index);
  if (generation == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t_slots[index] = {value, generation};
  return TRUE;
}
