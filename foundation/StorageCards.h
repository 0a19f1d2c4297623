// The storage cards plugged into the device, found through the device's
// platform library "Note_prj.dll" (its ordinals 7 and 8), used like a
// find-file search: first card, next card, FindClose. A device without the
// library has no cards.
#pragma once

#include <windows.h>

// The first card into findData (its folder name, without "\", in
// cFileName); INVALID_HANDLE_VALUE when there is none. A valid search is
// always ended with FindClose, also when the caller stops early.
HANDLE FindFirstStorageCard(WIN32_FIND_DATAW* findData);
// The next card; FALSE when there is no further card.
BOOL FindNextStorageCard(HANDLE search, WIN32_FIND_DATAW* findData);

// Whether a card's folder is called name (without regard to case).
BOOL IsStorageCardName(const WCHAR* name);

// The card a device path lies on (or names): the path's top folder ("\Card")
// into card (MAX_PATH) when the file system marks that folder as a card's
// (temporary); FALSE and an empty card otherwise.
BOOL GetCardFolderOf(const WCHAR* path, WCHAR* card);
