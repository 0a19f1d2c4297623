// The copies being written, wherever they go. A copy is written under a
// name of its own beside its target (the partial) and takes the target's
// name only once it is whole; a file it replaces waits meanwhile under a
// name of its own too (set aside). A pulled card or a crash can leave
// either behind. Both are listed before they exist, so that they are put
// right when the card is back or the program starts again: the partial is
// removed, the file set aside gets its name back (or goes, once the whole
// copy holds that name).
//
// Only what is listed is ever touched, under the name listed and while it
// still is the file that was listed (its identity, size and times, or for a
// partial listed without its identity no more bytes than the whole copy
// has): a user's file that merely looks like one of ours is left alone, and
// so is a file listed without its identity (by an older version).
//
// The list is a registry key (HKLM "\Software\Tarvo\Copies"), one value per
// target path: shared by every process of the device, each change its own
// transaction (a finished copy's removal rides with the next one). UI
// thread only.
#pragma once

#include <windows.h>

#include "foundation/FileIdentity.h"

// The key of the list, under HKEY_LOCAL_MACHINE.
extern const WCHAR kCopiesInProgressKey[];

// What tells one file from another that takes its name.
struct CopiedFileState {
  ULONGLONG size;
  FILETIME created;
  FILETIME written;
  DWORD attributes;  // not compared: restored with the file
  BOOL identified;   // file holds the file's identity
  FileIdentity file;
};

// The identity of the file at path; FALSE for no file (or no reading).
BOOL GetCopiedFileState(const WCHAR* path, CopiedFileState* identity);
// The same for the file open in file (its access time as well, into
// accessed when that is not null).
BOOL GetCopiedFileStateOfHandle(HANDLE file, CopiedFileState* identity, FILETIME* accessed = nullptr);
// The same with the file's identity (FileIdentity), as a file to be settled
// later is listed; FALSE when either cannot be read.
BOOL GetIdentifiedFileState(const WCHAR* path, CopiedFileState* state);
// Same size and times.
BOOL IsSameFileState(const CopiedFileState& first, const CopiedFileState& second);

// Lists what the copy to target has left to settle, in one write: the
// partial it writes (null: none), the old file set aside under aside (null:
// none) as old was, what the whole copy is like (copied; zeros: unknown;
// its identity is the partial's, which takes target's name) and the
// partial's identity once it exists (made; null: unknown, and then
// the partial is never removed by a later settling). With neither partial
// nor aside, target is taken off the list.
BOOL ListCopy(const WCHAR* target, const WCHAR* partial, const WCHAR* aside, const CopiedFileState& old,
              const CopiedFileState& copied, const FileIdentity* made = nullptr);
// Nothing of the copy to target is left to settle.
BOOL UnlistCopy(const WCHAR* target);
// The same for a copy that finished, at less cost: its value goes with the
// list's next write, in the same transaction, or at UnlistFinishedCopies
// (a bounded number wait). Until then it still names only the partial
// the copy made, by its identity, which is gone: settling it meanwhile
// removes nothing, and a file that took the partial's name is not that one.
// A copy whose partial was listed without its identity (partialIdentified
// FALSE) leaves the list at once: nothing would tell a file that took the
// partial's name from it.
void UnlistCopyLater(const WCHAR* target, BOOL partialIdentified);
// Takes the finished copies off the list now (the end of an operation);
// FALSE when the list would not take it: they stay listed until settled.
BOOL UnlistFinishedCopies();

// The copy that this process writes now: never settled under its feet (a
// card's return is told while the copy's progress window runs). Null: none.
void SetCopyInHand(const WCHAR* target);

// Settles every listed copy whose target lies in folder (null: all), but the
// one in hand. Left listed: those out of reach (their card is out, a file
// would not go). Returns how many files were put back under their names.
int SettleInterruptedCopies(const WCHAR* folder);
