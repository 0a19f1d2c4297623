/*
 * Keeps one process-wide set of live GDI object addresses behind a mutex and answers whether a
 * handle is in it. A handle serves only as a search key until it is found, so a stale one is never
 * dereferenced.
 */
#include "gdi/GdiObject.h"

#include <mutex>
#include <unordered_set>

namespace gdi {

namespace {

struct ObjectTable {
  std::mutex mutex;
  std::unordered_set<GdiObject*> live;
};

ObjectTable& Table() {
  static ObjectTable* table = new ObjectTable;  // outlives static destructors
  return *table;
}

}  // namespace

HGDIOBJ RegisterObject(GdiObject* object) {
  if (!object)
    return nullptr;
  ObjectTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.live.insert(object);
  return object;
}

GdiObject* LookupAnyObject(HGDIOBJ handle) {
  if (!handle)
    return nullptr;
  ObjectTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.live.find(static_cast<GdiObject*>(handle));
  return it == table.live.end() ? nullptr : *it;
}

// Kind() is read only after the table has confirmed the address; a live object of another kind
// also yields null.
GdiObject* LookupObject(HGDIOBJ handle, GdiKind kind) {
  GdiObject* object = LookupAnyObject(handle);
  return object && object->Kind() == kind ? object : nullptr;
}

void UnregisterObject(GdiObject* object) {
  ObjectTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.live.erase(object);
}

}  // namespace gdi
