// The main window's controller of its file list and folder label: it binds
// the two skin elements, gives the list its format icons, watches the shown
// folder for changes, reacts to the elements' events (open, play, rename,
// copy, delete, export, properties), keeps the bookmarks in step with file
// operations, fills the File menu and handles the Browse commands.
//
// In list mode the list is part of the main screen; in single-file mode the
// skin keeps it in a frame of its own ("Files"), shown only by the files
// popup, and while that is closed the file commands act on the current
// recording. UI thread only.
#pragma once

#include "app/settings/RecordingPath.h"
#include "skin/SkinListener.h"

#include <windows.h>

#include <commctrl.h>

class Dialog;
class FileDirElement;
class FileListElement;
class FilesViewHost;
class SkinContainer;
class SkinElementRegistry;
struct _FILECHANGENOTIFY;
struct ShellItem;

// Commands of the files view.
constexpr UINT kCmdBrowseFolder = 13014;
constexpr UINT kCmdBrowseFiles = 13121;

class FilesView final : public SkinListener, public ListedFiles {
 public:
  explicit FilesView(FilesViewHost* host);
  ~FilesView() override;

  // Registers "filelist" and "filedir"; true only when both are.
  static bool RegisterElementKinds(SkinElementRegistry* registry);

  void SetFilesFrame(SkinContainer* frame) { m_filesFrame = frame; }
  SkinContainer* GetFilesFrame() const { return m_filesFrame; }
  // The elements of the skin just built (either may be null).
  void Bind(FileListElement* list, FileDirElement* label);
  // After a binding: listeners, icons, the stored view settings and folder.
  void Attach();
  // When the main window goes: the folder and the view settings are stored.
  void SaveState();

  void UpdateMenu(HMENU menu);
  BOOL OnCommand(UINT command);
  void OnRecorderOpened(BOOL ok);
  void OnPlayerOpened(BOOL ok);
  void OnClosed();
  void OnShellChange(const _FILECHANGENOTIFY* notify);
  void PlayPrevious() { StepFile(-1); }
  void PlayNext() { StepFile(1); }
  // Plays the list's selected file; FALSE when no file is selected.
  BOOL PlaySelected();
  // The next listed file after the selection becomes the selection; its
  // path into path (MAX_PATH characters). FALSE without a list or a file.
  BOOL SelectNextFile(WCHAR* path) override;

  void GoToFolder(const WCHAR* path);
  void ShowFolder(ShellItem* folder);
  void WatchFolder(const WCHAR* path);
  void StopWatching();

  // The running files popup (null while none runs).
  void SetPopup(Dialog* popup) { m_popup = popup; }
  Dialog* Popup() const { return m_popup; }
  FileListElement* List() const { return m_list; }
  FileDirElement* Label() const { return m_label; }

  int OnElementEvent(SkinElement* sender, int code, int value, int extra) override;
  intptr_t OnElementEventWide(SkinElement* sender, int code, intptr_t value, intptr_t extra) override;

 private:
  BOOL SingleFileMode() const { return m_filesFrame != nullptr; }
  BOOL ActsOnCurrentRecording() const { return SingleFileMode() && !m_popup; }
  HWND LabelWindow() const;
  void LoadFormatIcons();
  void StepFile(int direction);
  void OnFolderEntered(ShellItem* folder);
  void OpenFile(const WCHAR* path, BOOL start);
  BOOL IsCurrentRecording(const WCHAR* path);
  // The file Export and Properties act on: target (the file the menu was
  // opened for, may be null), else the current recording in single-file
  // mode, else the selected file; FALSE (empty) without one.
  BOOL CommandFile(const WCHAR* target, WCHAR* path);
  void ExportFile(const WCHAR* target);
  void ShowProperties(const WCHAR* target);
  void AskNewName(WCHAR* path, BOOL* handled);
  void DeleteQuestion(WCHAR* text);
  BOOL BrowseFolder();
  // The folder shown from now on: its full path into path (MAX_PATH
  // characters), kept as the last folder unless it is the bin, and watched.
  // FALSE for no folder.
  BOOL TakeFolder(ShellItem* folder, WCHAR* path);
  BOOL ShownInTheBin(const WCHAR* folder) const;
  void UpdateMainMenu(HMENU menu);

  FilesViewHost* m_host;
  HIMAGELIST m_images = nullptr;
  SkinContainer* m_filesFrame = nullptr;
  Dialog* m_popup = nullptr;
  FileListElement* m_list = nullptr;
  FileDirElement* m_label = nullptr;
  BOOL m_watching = FALSE;
  // The folder shown last that is not the Recycle Bin, and whether the bin
  // is shown now: the folder the next start opens.
  WCHAR m_lastFolder[MAX_PATH] = {};
  BOOL m_showingBin = FALSE;
};
