// What the files view needs of the rest of the program: the transport, the
// bookmarks, the buttons and the dialogs it opens. The program's own is
// ProgramFilesHost; tests put a recording fake in its place.
#pragma once

#include <windows.h>

class FilesView;
class SkinContainer;
struct ShellItem;

class FilesViewHost {
 public:
  virtual ~FilesViewHost() = default;

  virtual HWND MainWindow() = 0;
  // The current recording's path; empty when there is none.
  virtual const WCHAR* CurrentPath() = 0;
  // The current recording's item (the caller frees it), or null.
  virtual ShellItem* CurrentItem() = 0;
  // The engine's mode: 0 idle, 1 recorder, 2 player.
  virtual int EngineMode() = 0;

  virtual void CloseAll() = 0;
  // Opens path in the player, playing at once with start; FALSE on failure.
  virtual BOOL StartPlaying(const WCHAR* path, BOOL start) = 0;
  virtual void StopPlayback() = 0;
  virtual void ShowError() = 0;
  // The hardware buttons on or off (off while a name is typed).
  virtual void EnableButtons(BOOL on) = 0;

  virtual void RenameBookmarks(const WCHAR* newPath, const WCHAR* oldPath) = 0;
  virtual void CopyBookmarks(const WCHAR* newPath, const WCHAR* sourcePath) = 0;
  virtual void RemoveBookmarks(const WCHAR* path) = 0;

  // The text-entry dialog: name is shown, the entered text comes back in
  // entered (MAX_PATH characters); FALSE when it was cancelled.
  virtual BOOL AskText(HWND parent, UINT titleId, UINT promptId, const WCHAR* name, WCHAR* entered) = 0;
  // The export dialog for path, with the player's decoder when fromPlayer;
  // TRUE when a conversion ran.
  virtual BOOL Export(HWND parent, const WCHAR* path, BOOL fromPlayer) = 0;
  virtual void ShowProperties(HWND parent, const WCHAR* path, BOOL fromPlayer) = 0;
  // Runs the files popup over the files frame until it ends.
  virtual void RunFilesPopup(FilesView* view, SkinContainer* filesFrame) = 0;
};
