// Handle table, wait core and the per-thread last error.

#include "kernel/KernelObject.h"

#include <chrono>
#include <vector>

namespace platform {

namespace {

// Handles are small multiples of 4 (like the platform's), never 0 and never
// one of the pseudo handles at the top of the range.
constexpr uintptr_t kHandleStep = 4;

struct HandleTable {
  std::mutex mutex;
  std::vector<KernelObject*> slots;  // index = handle / 4 - 1
  std::vector<size_t> freeSlots;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // never destroyed: handles outlive static destructors
  return *table;
}

bool SlotOf(HANDLE handle, size_t* slot) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value % kHandleStep != 0)
    return false;
  *slot = value / kHandleStep - 1;
  return true;
}

std::condition_variable& Condition() {
  static std::condition_variable* condition = new std::condition_variable;
  return *condition;
}

thread_local DWORD t_lastError = 0;

}  // namespace

HANDLE InsertHandle(KernelObject* object) {
  if (!object)
    return nullptr;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  size_t slot;
  if (!table.freeSlots.empty()) {
    slot = table.freeSlots.back();
    table.freeSlots.pop_back();
    table.slots[slot] = object;
  } else {
    slot = table.slots.size();
    table.slots.push_back(object);
  }
  return reinterpret_cast<HANDLE>((slot + 1) * kHandleStep);
}

KernelObject* ReferenceAnyHandle(HANDLE handle) {
  return ReferenceHandle(handle, ObjectKind::Other);
}

KernelObject* ReferenceHandle(HANDLE handle, ObjectKind kind) {
  size_t slot;
  if (!SlotOf(handle, &slot))
    return nullptr;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  if (slot >= table.slots.size() || !table.slots[slot])
    return nullptr;
  KernelObject* object = table.slots[slot];
  if (kind != ObjectKind::Other && object->Kind() != kind)
    return nullptr;
  object->AddRef();
  return object;
}

BOOL CloseHandleEntry(HANDLE handle) {
  size_t slot;
  if (!SlotOf(handle, &slot))
    return FALSE;
  KernelObject* object;
  {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.mutex);
    if (slot >= table.slots.size() || !table.slots[slot])
      return FALSE;
    object = table.slots[slot];
    table.slots[slot] = nullptr;
    table.freeSlots.push_back(slot);
  }
  object->OnLastHandleClosed();
  object->Release();
  return TRUE;
}

std::mutex& WaitCore::Mutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

void WaitCore::NotifyAll() {
  Condition().notify_all();
}

bool WaitCore::WaitUntil(std::unique_lock<std::mutex>& lock, DWORD timeoutMs, unsigned long long startTick) {
  if (timeoutMs == INFINITE) {
    Condition().wait(lock);
    return true;
  }
  unsigned long long deadline = startTick + timeoutMs;
  unsigned long long now = MonotonicMs();
  if (now >= deadline)
    return false;
  Condition().wait_for(lock, std::chrono::milliseconds(deadline - now));
  return true;  // the caller re-checks its condition, then calls again
}

unsigned long long MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform

DWORD GetLastError() {
  return platform::t_lastError;
}

void SetLastError(DWORD errorCode) {
  platform::t_lastError = errorCode;
}

BOOL CloseHandle(HANDLE handle) {
  if (!platform::CloseHandleEntry(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
