// Counts of the registry's committed writes, kept in the run folder so that
// a process can tell whether a key's values changed without opening the
// registry.
#pragma once

#include "registry/RegistryDatabase.h"

#include <vocel/registry.h>

namespace platform {

// Counts one committed write transaction that changed key's values, or
// that deleted keys. When a count cannot be kept, its file is removed, so
// that no stamp taken before holds again.
void CountKeyWrite(KeyId key);
void CountKeyDeletion();

// Taking a stamp makes the count files it names; checking one against now
// changes nothing.
enum class StampRead { Taking, Checking };
bool ReadStampOfKey(KeyId key, device::RegistryStamp* stamp, StampRead read);

}  // namespace platform
