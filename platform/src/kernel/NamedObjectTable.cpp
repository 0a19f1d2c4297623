#include "kernel/NamedObjectTable.h"

#include <unordered_map>

namespace platform {

namespace {

std::unordered_map<std::u16string, KernelObject*>& Names() {
  static auto* names = new std::unordered_map<std::u16string, KernelObject*>;  // outlives static destructors
  return *names;
}

}  // namespace

std::mutex& NamedObjectTable::Mutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

KernelObject* NamedObjectTable::Find(const std::u16string& name, ObjectKind kind, bool* wrongKind) {
  std::lock_guard<std::mutex> guard(Mutex());
  return FindLocked(name, kind, wrongKind);
}

KernelObject* NamedObjectTable::FindLocked(const std::u16string& name, ObjectKind kind, bool* wrongKind) {
  *wrongKind = false;
  auto found = Names().find(name);
  if (found == Names().end())
    return nullptr;
  KernelObject* object = found->second;
  // An object whose last reference is gone is being destroyed; its name is
  // free already, though the destructor has not removed it yet.
  if (!object->TryAddRef())
    return nullptr;
  if (object->Kind() != kind) {
    object->Release();
    *wrongKind = true;
    return nullptr;
  }
  return object;
}

void NamedObjectTable::AddLocked(const std::u16string& name, KernelObject* object) {
  Names()[name] = object;
}

void NamedObjectTable::Remove(const std::u16string& name, const KernelObject* object) {
  std::lock_guard<std::mutex> guard(Mutex());
  auto found = Names().find(name);
  if (found != Names().end() && found->second == object)
    Names().erase(found);
}

}  // namespace platform
