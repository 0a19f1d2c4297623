// The file operations that the library's command object runs on its items:
// set-up, counting, folder walks, copy, move, delete, rename, new folder,
// shortcuts, the overwrite protocol and the end of an operation. Every
// failure is shown in the "Action Failed" box (ActionFailed.h).
//
// Operations return 1 to go on with the next item and 0 to stop (failure or
// cancel). Whatever fails or is cancelled halfway, no user file is lost: a
// file being replaced waits under a temporary name until its replacement is
// complete and comes back when it is not; a partial copy is removed; a
// source is deleted only after its copy is complete.
//
// Works on a CommandState (buffers, masks, flags, progress window), which
// must outlive the FileOp. UI thread only.
#pragma once

#include <windows.h>

#include "filemanager/operations/CommandState.h"
#include "filemanager/operations/CopiesInProgress.h"

// The overwrite protocol's answers.
constexpr int kOverwriteProceed = -1;
constexpr int kOverwriteSkip = -2;
constexpr int kOverwriteStop = 0;

class FileOp {
 public:
  // A per-file operation of a walk.
  typedef int (FileOp::*Operation)(const WCHAR* source, const WCHAR* target);

  explicit FileOp(CommandState& state) : m_state(state), m_tempAttributes(0), m_askOnFailure(FALSE) {}
  FileOp(const FileOp&) = delete;
  FileOp& operator=(const FileOp&) = delete;

  // Sets up an operation on the state's items: destination checks, buffers,
  // counting, the progress window. destination (MAX_PATH) may be filled
  // (send commands). 1 ready, 0 refused.
  int Prepare(UINT command, WCHAR* destination);
  // Files of the items (a folder's files counted through its subfolders,
  // none in shortcut mode) and their bytes.
  DWORD CountItems(BOOL shortcutMode, ULONGLONG* totalBytes);
  void SetProgressTexts(UINT command);
  // Shows the item in the progress window; the cancelled flag.
  DWORD ShowProgressItem(const WCHAR* path, const WCHAR* second, Operation operation);

  // Runs operation on the file source, or on every file under the folder
  // source (files before subfolders, each from the last listed), making the
  // folders under target as it goes.
  int Walk(const WCHAR* source, const WCHAR* target, Operation operation);
  int CopyOne(const WCHAR* source, const WCHAR* target);
  int MoveOne(const WCHAR* source, const WCHAR* target);
  // Sends source by OBEX over the connection of the device step (no target).
  int SendOne(const WCHAR* source, const WCHAR* target);
  // Encrypt or decrypt source with the encryption library of the set-up
  // (no target: the library names it).
  int EncryptOne(const WCHAR* source, const WCHAR* target);
  int DecryptOne(const WCHAR* source, const WCHAR* target);
  // Copies the bytes, times and attributes of source into a new target;
  // 0, or the error code (ERROR_CANCELLED after a cancel). The target's name
  // only ever holds the whole copy; a target that existed is never touched.
  DWORD CopyData(const WCHAR* source, const WCHAR* target, BOOL allowShared);

  // Before target is written: asks, and moves an existing target aside
  // under *temp (null when there was none). kOverwriteProceed,
  // kOverwriteSkip or kOverwriteStop. An existing folder is never taken
  // for a file to replace.
  int PrepareOverwrite(const WCHAR* source, const WCHAR* target, const WCHAR** temp, UINT messageId,
                       BOOL checkSource);
  // After target was written (or not): the old file under temp is deleted
  // on success and put back on failure. 1, or 0 when it could not be put back.
  int FinishOverwrite(const WCHAR* target, const WCHAR* temp, BOOL failed);

  // Deletes (or recycles) a file or a folder with its contents.
  int DeleteItem(const WCHAR* path, BOOL alreadyRecycled);
  // Renames path to newName (a bare name) or moves it to a full path.
  int Rename(const WCHAR* path, const WCHAR* newName);
  int NewFolder(const WCHAR* folder);
  int CreateShortcut(const WCHAR* source, const WCHAR* folder, BOOL programForm);

  // 1 with source in offending (MAX_PATH) when target is source, lies in
  // it, or is the folder that holds it; else 0.
  static int CheckDestination(WCHAR* offending, const WCHAR* source, const WCHAR* target);
  // Whether a move from source to target stays on one volume.
  static BOOL IsSameVolume(const WCHAR* source, const WCHAR* target);

  // Sends a message to the progress window (0 without one); whether the user cancelled.
  DWORD SendProgress(UINT message, WPARAM wParam, LPARAM lParam);
  // Steps the overall bar (kProgressStep: by one); the cancelled flag.
  DWORD StepTotal(WPARAM amount, LPARAM relative);

  // Makes what the bin's index took durable and ends the bin side; when
  // the storage fails to keep it, says so in "Action Failed" and FALSE.
  BOOL EndRecycling();
  // Ends the operation: the bin side, progress window, buffers,
  // connections; FALSE when the bin's index was not kept.
  BOOL Finish();

  CommandState& State() { return m_state; }

 private:
  BOOL AllocateCopyBuffer();
  BOOL MakeFreeName(const WCHAR* target, WCHAR* name);
  BOOL FirstTempName(const WCHAR* target, int* start);
  BOOL MakeTempName(const WCHAR* target);
  BOOL SetAside(const WCHAR* source, const WCHAR* target);
  void ListWhatIsLeft(const WCHAR* target, BOOL asideLeft);
  // The source of a copy: open (with a copy buffer) or not (handle
  // INVALID_HANDLE_VALUE), and as it is.
  struct SourceFile {
    HANDLE handle;
    CopiedFileState state;
    FILETIME accessed;
  };
  BOOL OpenSource(const WCHAR* source, BOOL allowShared, SourceFile* from);
  HANDLE CreatePartial(const WCHAR* target, WCHAR* partial);
  HANDLE CreateCopyFile(const WCHAR* target, DWORD attributes, WCHAR* partial);
  DWORD CopyWhole(const WCHAR* source, const WCHAR* target, const WCHAR* partial, BOOL* made);
  DWORD CopyThroughBuffer(const WCHAR* source, const WCHAR* target, SourceFile* from, WCHAR* partial, BOOL* made);
  // Lists the partial the copy to target just made (null: a copy without a
  // name), with its identity (read through made, its open handle, or else
  // by its name).
  BOOL ListMadePartial(const WCHAR* target, const WCHAR* partial, HANDLE made);
  // Removes the partial this copy made while it is still that file; TRUE
  // when nothing of it is left.
  BOOL RemoveMadePartial(const WCHAR* partial);
  // The source's three times, read once it is open; createdSet: the
  // partial took the creation time already.
  struct SourceTimes {
    BOOL read;
    BOOL createdSet;
    FILETIME created;
    FILETIME accessed;
    FILETIME written;
  };
  DWORD FinishCopiedFile(HANDLE to, const SourceTimes& times);
  int StopUnlessAnswered(int answer);
  int ReportCopyFailure(UINT messageId, const WCHAR* source, DWORD code);
  DWORD CopyBytes(HANDLE from, HANDLE to, DWORD size);
  int WalkFolder(WCHAR* source, WCHAR* target, Operation operation);
  int RemoveMovedFolder(const WCHAR* source, const WCHAR* target);
  // Deletes path as data describes it (from a listing, or just read).
  int DeleteEntry(const WCHAR* path, const WIN32_FILE_ATTRIBUTE_DATA& data, BOOL alreadyRecycled);
  int DeleteOneFile(const WCHAR* path, const WIN32_FILE_ATTRIBUTE_DATA& data, DWORD question, BOOL asked,
                    BOOL alreadyRecycled);
  int DeleteIntoBin(const WCHAR* path, const WIN32_FILE_ATTRIBUTE_DATA& data);
  void ForgetDeleted(const WCHAR* recycledPath);
  int DeleteForGood(const WCHAR* path);
  int DeleteFolder(const WCHAR* path, DWORD question, BOOL alreadyRecycled);
  int DeleteFolderContents(const WCHAR* path, BOOL alreadyRecycled);
  int MoveAsOperation(const WCHAR* path, const WCHAR* target);
  int RenameDirectly(const WCHAR* path, const WCHAR* target);
  UINT OperationMessage(Operation operation) const;

  CommandState& m_state;
  DWORD m_tempAttributes;  // of the file moved aside, put back with it
  BOOL m_randomSeeded = FALSE;
  // The copy in hand, as listed in filemanager/operations/CopiesInProgress.
  BOOL m_setAside = FALSE;               // an old file waits under the state's temp name
  CopiedFileState m_old = {};               // that file, as it was
  CopiedFileState m_copied = {};            // the whole copy, as it will be
  WCHAR m_partialLeft[kTempNameChars] = {};  // a partial that could not be removed
  BOOL m_partialIdentified = FALSE;          // m_partialMade holds the partial's identity
  FileIdentity m_partialMade = {};
  BOOL m_askOnFailure;     // more than one item, or a folder
};
