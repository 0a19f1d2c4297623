// The folders that path look-ups reached lately, held open so that the
// next look-up in them starts there instead of walking again from "\".
//
// A file operation names hundreds of paths in the same two folders; each
// walk opens and checks every folder on the way. A held folder stands for
// the device path that reached it only while nothing on that way changed:
// every folder of the way is watched (inotify) from the moment the walk
// opened it, parents before children, and every look-up first applies the
// queued notices. A folder of the way that is moved or removed, or any
// folder made, removed or moved inside one of them (a card pulled or put
// back, a folder swapped for a link, a name that now matches in another
// case), lets go of everything held: the next look-up walks again. The
// kernel queues a notice before the call that caused it returns, so a
// look-up sees the tree as of its start, as a walk would. The device root
// itself (fs/) never moves while the device runs.
#pragma once

#include "file/HostFd.h"

#include <string>
#include <vector>

namespace platform {

// Where a walk of a device path starts.
struct WalkStart {
  SharedHostFd folder;
  std::string hostPath;    // the folder on the host
  size_t depth = 0;        // how many components of the path it stands for
  unsigned long era = 0;   // the watches the walk's folders belong to
  bool holdable = false;   // every folder of the way is watched in that era
  std::vector<std::string> keys;  // what each depth of the path is held under
};

// The deepest held folder for the first depth components of components
// (depth <= folders), else fs/ itself (depth 0), opened from root, which
// is fs/ on the host. False when fs/ cannot be opened.
[[nodiscard]] bool StartWalk(const std::string& root, const std::vector<std::u16string>& components, size_t folders,
                             WalkStart* start);

// Watches a folder the walk just opened below the last one it watched;
// start->holdable turns false when that cannot be done in start's era.
void WatchWalkedFolder(int folder, WalkStart* start);

// Holds the folder reached for the first depth components, when the walk
// could watch its whole way.
void HoldWalkedFolder(size_t depth, const SharedHostFd& folder, const std::string& hostPath, const WalkStart& start);

}  // namespace platform
