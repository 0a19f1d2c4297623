// The base of the file dialogs: the caller's parameter record, the
// template (the caller's or the library's own), the hook that sees every
// message first, help, and the notifications to the owner. UI thread only.
#pragma once

#include "filemanager/dialogs/FileDialogs.h"
#include "foundation/Dialog.h"

class FileDialog : public Dialog {
 public:
  // params stays the caller's and must outlive the dialog. Without a
  // template of the caller's, hInstance becomes the language module.
  FileDialog(UINT defaultTemplate, FileDialogParams* params);

  // The hook first; then help and the dialog's own messages (OnMessage).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) final;

 protected:
  // The dialog's own handling; the framework's by default.
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  BOOL HasFlag(DWORD flag) const { return (m_params->Flags & flag) != 0; }
  LRESULT Notify(UINT code, WCHAR* text) { return SendDialogNotify(m_hwnd, code, m_params, text); }
  // Once the window exists: menus and strings come from the language
  // module, also when the template was the caller's.
  void UseLanguageResources() { m_resInstance = ResourceInstance; }
  // The end of start-up: the hook gets WM_INITDIALOG with lParam.
  void PassInitToHook(LPARAM lParam);
  // lpstrTitle (when non-empty) as the window's title.
  void ApplyTitle();
  // Accepts path (see AcceptFileName); a path too long for the caller's
  // buffer is refused with a message. TRUE when the owner took it.
  BOOL AcceptPath(const WCHAR* path);
  // The folder dialog over this one, starting at folder (MAX_PATH): TRUE
  // with the chosen folder in it.
  BOOL BrowseForFolder(WCHAR* folder);
  // The message box of the file dialogs (caption 711) with text id.
  void ShowProblem(UINT textId);

  FileDialogParams* m_params;

 private:
  static UINT TemplateOf(UINT defaultTemplate, const FileDialogParams* params);
  static HINSTANCE ModuleOf(FileDialogParams* params);
};
