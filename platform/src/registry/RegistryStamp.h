// Counts of the registry's committed writes, kept in the run folder so that
// a process can tell whether a key's values changed without opening the
// registry.
#pragma once

#include "file/HostFd.h"
#include "registry/RegistryDatabase.h"

#include <vocel/registry.h>

#include <string>

namespace platform {

// The count of one write transaction that changes a key's values, or that
// deletes keys. Prepared inside the transaction, before its commit: a write
// whose count file cannot even be opened must not be committed, for no
// stamp taken before it could be told. Advanced once the commit is done.
class PendingCount {
 public:
  // Opens the count file (making it when missing); false when it cannot
  // be, and then nothing may be committed.
  bool PrepareKeyWrite(KeyId key);
  bool PrepareDeletion();

  // Appends the count's byte. When that fails, the count is spoiled so that
  // no stamp taken before holds again; false when not even that could be
  // done (then a stamp taken before may still hold, and the write must not
  // be answered as a success). True when nothing was prepared.
  bool Advance();

 private:
  bool Prepare(const std::string& name);

  std::string m_name;
  SharedHostFd m_folder;
  HostFd m_count;
};

// Marks the count file name in folder, open as count, so that no stamp
// taken before holds again: a new empty file in its place or, when none can
// be made, the same file grown; false when neither could be done.
bool SpoilCount(int folder, const std::string& name, int count);

bool ReadStampOfKey(KeyId key, device::RegistryStamp* stamp);

}  // namespace platform
