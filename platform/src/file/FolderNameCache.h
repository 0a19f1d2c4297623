// The names of large folders without regard to case, kept current by the
// kernel's notices of those folders.
//
// A device name that is not on the host as spelled may still be there in
// another case, so a miss lists the whole folder: filling a folder of n
// files one by one (the Recycle Bin, a copy into one folder) then costs
// n * n entries read. For a folder of many entries the names are kept
// instead. The folder is watched before it is listed, and every notice is
// applied before an answer, so the names are those of the moment the call
// began: a change another process made before that is already queued.
// When the kernel's queue overflows, everything kept is dropped.
#pragma once

#include "file/HostFd.h"

#include <string>

namespace platform {

enum class CachedLookup {
  Unknown,  // the folder's names are not kept: list it
  Absent,   // no entry of the folder has the name in any case
  Found,    // *found is the entry (the first in byte order of those that match)
};

// folder: an open descriptor of the folder; shared: the same descriptor as
// a walk holds it (null when it is no such), which the cache then keeps a
// hold of, so that the descriptor tells the folder without a look at it;
// name: the device name as given.
CachedLookup LookUpCachedName(int folder, const SharedHostFd* shared, const std::u16string& name, std::string* found);

// Tells the cache how many entries a listing of folder had just found; a
// folder at or above the size worth keeping is then watched and listed once
// more into the cache.
void NoteFolderListed(int folder, const SharedHostFd* shared, size_t entries);

}  // namespace platform
