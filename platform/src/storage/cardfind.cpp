// The storage-card search of "note_prj.dll": a find over the inserted cards.

#include "device/RootFiles.h"
#include "file/FolderFind.h"
#include "storage/StorageCards.h"

#include <projects.h>
#include <vocel/device.h>

#include <fcntl.h>

using namespace platform;

// --- FindFirstFlashCard (note_prj.dll ordinal 7) ------------------------------
HANDLE FindFirstFlashCard(LPWIN32_FIND_DATAW findData) {
  if (!findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // A card pulled after this listing is passed over by the search.
  SharedHostFd root(OpenRootFolder("fs", false));
  if (!root.IsOpen()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return FolderFind::Start(std::move(root), true, CardFolderNames(), findData, ERROR_NO_MORE_FILES);  // no card
}

// --- FindNextFlashCard (note_prj.dll ordinal 8) -------------------------------
BOOL FindNextFlashCard(HANDLE findFlashCard, LPWIN32_FIND_DATAW findData) {
  return FindNextFileW(findFlashCard, findData);
}
