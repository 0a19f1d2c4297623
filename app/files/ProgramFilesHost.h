// The files view's host in the program: the transport controller, the
// recording path, the engine, the bookmarks and the program's dialogs.
#pragma once

#include "app/files/FilesViewHost.h"

class ProgramFilesHost final : public FilesViewHost {
 public:
  explicit ProgramFilesHost(HWND* mainWindow) : m_mainWindow(mainWindow) {}

  HWND MainWindow() override { return *m_mainWindow; }
  const WCHAR* CurrentPath() override;
  ShellItem* CurrentItem() override;
  int EngineMode() override;
  void CloseAll() override;
  BOOL StartPlaying(const WCHAR* path, BOOL start) override;
  void StopPlayback() override;
  void ShowError() override;
  void EnableButtons(BOOL on) override;
  void RenameBookmarks(const WCHAR* newPath, const WCHAR* oldPath) override;
  void CopyBookmarks(const WCHAR* newPath, const WCHAR* sourcePath) override;
  void RemoveBookmarks(const WCHAR* path) override;
  BOOL AskText(HWND parent, UINT titleId, UINT promptId, const WCHAR* name, WCHAR* entered) override;
  BOOL Export(HWND parent, const WCHAR* path, BOOL fromPlayer) override;
  void ShowProperties(HWND parent, const WCHAR* path, BOOL fromPlayer) override;
  void RunFilesPopup(FilesView* view, SkinContainer* filesFrame) override;

 private:
  HWND* m_mainWindow;  // the main window's handle, as it is when asked
};
