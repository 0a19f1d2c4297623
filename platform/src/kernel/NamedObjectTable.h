// Names of the process's named events, mutexes and semaphores. The table
// holds no references: an object removes its own name when it is destroyed,
// and a look-up only succeeds while the object is still alive.
#pragma once

#include "kernel/KernelObject.h"

#include <string>

namespace platform {

class NamedObjectTable {
 public:
  // The object of that name with a new reference, or null. *wrongKind is set
  // when the name belongs to an object of another kind.
  static KernelObject* Find(const std::u16string& name, ObjectKind kind, bool* wrongKind);
  // Opens the object of that name, or makes one with create() and names it.
  // create() runs under the table's lock and must not take WaitCore's.
  // Sets *existed when the name was taken already.
  template <typename Create>
  static KernelObject* FindOrAdd(const std::u16string& name, ObjectKind kind, bool* existed, bool* wrongKind,
                                 Create create) {
    std::lock_guard<std::mutex> guard(Mutex());
    *existed = false;
    KernelObject* found = FindLocked(name, kind, wrongKind);
    if (found || *wrongKind) {
      *existed = found != nullptr;
      return found;
    }
    KernelObject* made = create();
    if (made)
      AddLocked(name, made);
    return made;
  }
  // Called by a named object's destructor.
  static void Remove(const std::u16string& name, const KernelObject* object);

 private:
  static std::mutex& Mutex();
  static KernelObject* FindLocked(const std::u16string& name, ObjectKind kind, bool* wrongKind);
  static void AddLocked(const std::u16string& name, KernelObject* object);
};

}  // namespace platform
