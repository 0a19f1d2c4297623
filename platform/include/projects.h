// The device's platform library "note_prj.dll": the storage-card search.
// Programs import both functions by ordinal (7 and 8); they work like
// FindFirstFileW/FindNextFileW over the inserted cards, each record naming
// the card's folder (without the leading "\"). FindClose ends the search.
#pragma once

#include "windows.h"

#define NOTE_PRJ_ORDINAL_FIND_FIRST_CARD 7
#define NOTE_PRJ_ORDINAL_FIND_NEXT_CARD 8

// INVALID_HANDLE_VALUE (ERROR_NO_MORE_FILES) when no card is inserted.
HANDLE FindFirstFlashCard(LPWIN32_FIND_DATAW findData);
// FALSE (ERROR_NO_MORE_FILES) after the last card.
BOOL FindNextFlashCard(HANDLE findFlashCard, LPWIN32_FIND_DATAW findData);

typedef HANDLE (*FINDFIRSTFLASHCARD)(LPWIN32_FIND_DATAW);
typedef BOOL (*FINDNEXTFLASHCARD)(HANDLE, LPWIN32_FIND_DATAW);
