// The path of the file being recorded or played, the naming of new
// recordings from the user's patterns, and the folders a new recording
// needs. One object, used on the UI thread.
#pragma once

#include <windows.h>

#include "foundation/FileIdentity.h"

struct ShellItem;

// What RecordingPath::Prepare is given. Texts are at most 259 characters.
struct RecordingPathRequest {
  const WCHAR* file;         // a full path given by the caller; the fields below are then unused
  const WCHAR* folder;       // base folder
  const WCHAR* namePattern;  // file name pattern without extension
  const WCHAR* datePattern;  // name pattern of a subfolder, or null for none
  const WCHAR* extension;    // without the dot
  const WCHAR* callerName;   // "first;middle;last" of a call's caller, or null
  BYTE deleteExisting;       // with file: an existing file of that path goes first
};

// The main window's file list as the recording path sees it.
class ListedFiles {
 public:
  virtual ~ListedFiles() = default;
  // The next listed file after the selection becomes the selection; its
  // path into path (MAX_PATH). FALSE when the list holds no file.
  virtual BOOL SelectNextFile(WCHAR* path) = 0;
};

class RecordingPath {
 public:
  RecordingPath();
  // Removes nothing: folders made for a recording stay at exit.
  ~RecordingPath() = default;
  RecordingPath(const RecordingPath&) = delete;
  RecordingPath& operator=(const RecordingPath&) = delete;

  // Names a new recording (or takes the caller's file) and makes the
  // folders it needs. A new name is claimed at once with an empty hidden
  // file made exclusively, which the recorder takes over, so that two
  // recordings never get one name. 1 when the path was set; 0 on failure,
  // with a message pushed on the error stack (none for a request that
  // lacks its texts).
  BOOL Prepare(const RecordingPathRequest& request);
  // Reset, then path = the given path with no folders of its own; 0 for
  // null or a path longer than 259 characters.
  BOOL SetPath(const WCHAR* path);
  // Removes an unused claim and the created folders that are empty; the
  // path becomes empty.
  void Reset();

  const WCHAR* GetPath() const { return m_path; }
  // The text behind the path's last '\' (the whole path without one).
  const WCHAR* GetFileName() const;
  // An item for the path, owned by the caller; null when none can be made.
  ShellItem* GetItem() const;
  // Frees an item of GetItem and clears the pointer; nothing for null.
  static void FreeItem(ShellItem*& item);
  // The next file of the main window's file list, selected there, into
  // path (MAX_PATH); 0 when the list holds no file or there is no list.
  BOOL SelectNextListedFile(WCHAR* path);
  // The list SelectNextListedFile asks (not owned); null: none.
  void SetListedFiles(ListedFiles* files) { m_listedFiles = files; }

  // Expands both patterns in place (MAX_PATH buffers) with the local time
  // and the caller's name parts; FALSE, leaving them as they were, when an
  // expansion would not fit.
  BOOL ExpandNames(WCHAR* namePattern, WCHAR* datePattern, const WCHAR* callerName);
  // The first free path folder\name.extension, folder\name001.extension,
  // ... into out (MAX_PATH), claimed with an empty hidden file that is
  // made without a name, listed among the recordings in progress and only
  // then named, never over a file that took the name. A name that
  // cannot be claimed for another reason than being taken (a missing
  // folder, a full card) is given unclaimed: creating the recording then
  // fails and says why. *claimed (may be null) tells which; a claim is the
  // caller's to use or delete. FALSE when no path fits.
  BOOL MakeUniqueName(const WCHAR* folder, const WCHAR* name, const WCHAR* extension, WCHAR* out,
                      BOOL* claimed = nullptr);
  // Creates the missing folders of the path's folder part and records them.
  void CreateFolders(const WCHAR* path);
  // Removes the recorded folders that are empty, deepest first.
  void RemoveCreatedFolders();

 private:
  // What claiming a free-looking name came to.
  enum class ClaimResult {
    kClaimed,      // an empty hidden file of ours holds the name
    kTaken,        // another file took the name first
    kRefused,      // no claim could be made (a missing folder, a full card)
    kUnsupported,  // the storage holds no file without a name
  };
  ClaimResult ClaimUnnamed(const WCHAR* candidate);
  ClaimResult ClaimNamed(const WCHAR* candidate);
  BOOL PrepareGivenFile(const RecordingPathRequest& request);
  BOOL PrepareNewName(const RecordingPathRequest& request);
  void RemoveUnusedClaim();

  ListedFiles* m_listedFiles = nullptr;
  WCHAR m_path[MAX_PATH];
  // The folder part of a new recording's path with a NUL in place of the
  // '\' before each folder this object created; all zero when none.
  WCHAR m_createdFolders[MAX_PATH];
  BOOL m_claimed;  // m_path was claimed by MakeUniqueName
  // The file the last claim made; one whose identity could not be read is
  // left in place when unused.
  BOOL m_claimIdentified = FALSE;
  FileIdentity m_claimMade = {};
};

// The program's one recording path, used by the transport controller.
extern RecordingPath TheRecordingPath;

// Free bytes of the storage that holds path: its storage card, or the main
// store (also for the root "\"). 0xFFFFFFFF for 4 GB or more and when the
// storage cannot be asked; 0 for a path without '\'. isCard (may be null)
// tells which storage was asked.
DWORD GetFreeSpace(const WCHAR* path, BOOL* isCard);

// 1 when name holds none of \ / : * ? " < > | (the backslash allowed with
// allowBackslash); else pushes 13062 (30190 with allowBackslash) and
// returns 0. A name (without allowBackslash) must not be empty or dots
// only, nor any part of a path between backslashes dots only (30188).
BOOL CheckFileName(const WCHAR* name, BOOL allowBackslash);
