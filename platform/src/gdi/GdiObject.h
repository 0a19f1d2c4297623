// GDI objects behind HGDIOBJ values. A handle is the object's address; every
// call checks it against the set of live objects first, so a stale or wrong
// handle is refused instead of followed.
#pragma once

#include <windows.h>

#include <new>

namespace gdi {

enum class GdiKind {
  Bitmap,
  DeviceContext,
  Region,
  Brush,
  Pen,
  Font,
};

class GdiObject {
 public:
  explicit GdiObject(GdiKind kind) : m_kind(kind) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  GdiKind Kind() const { return m_kind; }
  // Stock objects are never deleted.
  bool IsStock() const { return m_stock; }
  void MarkStock() { m_stock = true; }

 private:
  const GdiKind m_kind;
  bool m_stock = false;
};

// Makes the object reachable through its handle; null (and the object
// deleted) when the table cannot take it.
HGDIOBJ RegisterObject(GdiObject* object);
// The live object of that kind behind a handle, else null.
GdiObject* LookupObject(HGDIOBJ handle, GdiKind kind);
GdiObject* LookupAnyObject(HGDIOBJ handle);
// Removes the object from the table (the caller deletes it).
void UnregisterObject(GdiObject* object);

template <typename T>
T* Lookup(HGDIOBJ handle) {
  return static_cast<T*>(LookupObject(handle, T::kKind));
}

}  // namespace gdi
