// A find handle. Every enumeration the layer hands out through
// FindFirstFileW-like calls derives from this, so that FindNextFileW and
// FindClose serve them all (the storage-card enumeration among them).
#pragma once

#include "kernel/KernelObject.h"

namespace platform {

class FindObject : public KernelObject {
 public:
  FindObject() : KernelObject(ObjectKind::Find) {}

  // Fills data with the next entry; false (and the last error set, 18 at
  // the end) when there is none. Called under no lock of the caller's.
  virtual bool Next(WIN32_FIND_DATAW* data) = 0;
};

}  // namespace platform
