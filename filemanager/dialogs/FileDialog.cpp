// The base of the file dialogs.

#include "filemanager/dialogs/FileDialog.h"

#include "filemanager/dialogs/FileDialogResults.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

// Gives the file dialogs their shared handling of the caller's parameter record. The constructor
// takes the template and its module from that record, and since the base class is built before
// m_params is set, static helpers read it from the argument. Each message then goes to the
// caller's hook first, next to the help check and last to OnMessage, which derived dialogs
// override. Accepting a path and browsing for a folder go through the same kind of record.
FileDialog::FileDialog(UINT defaultTemplate, FileDialogParams* params)
    : Dialog(TemplateOf(defaultTemplate, params), params->hwndOwner, ModuleOf(params)), m_params(params) {}

UINT FileDialog::TemplateOf(UINT defaultTemplate, const FileDialogParams* params) {
  return params->lpTemplateName ? params->lpTemplateName : defaultTemplate;
}

HINSTANCE FileDialog::ModuleOf(FileDialogParams* params) {
  // Writes into the caller's record, so the caller sees the module that the library's template
  // came from.
  if (!params->lpTemplateName)
    params->hInstance = ResourceInstance;
  return params->hInstance ? params->hInstance : ResourceInstance;
}

LRESULT FileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (HasFlag(OFN_ENABLEHOOK) && m_params->lpfnHook) {
    const UINT_PTR hooked = m_params->lpfnHook(m_hwnd, message, wParam, lParam);
    // The framework still unbinds the object when the window goes.
    if (hooked && message != WM_DESTROY)
      return static_cast<LRESULT>(hooked);
    // A hook that claims WM_DESTROY still keeps it from OnMessage, but the framework gets it
    // directly.
    if (hooked)
      return Dialog::WindowProc(message, wParam, lParam);
  }
  if (message == WM_HELP && HasFlag(OFN_SHOWHELP)) {
    Notify(CDN_HELP, nullptr);
    return 1;
  }
  return OnMessage(message, wParam, lParam);
}

LRESULT FileDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return Dialog::WindowProc(message, wParam, lParam);
}

void FileDialog::PassInitToHook(LPARAM lParam) {
  // The hook's answer is not used, and wParam is the dialog's own window.
  if (HasFlag(OFN_ENABLEHOOK) && m_params->lpfnHook)
    m_params->lpfnHook(m_hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(m_hwnd), lParam);
}

void FileDialog::ApplyTitle() {
  if (m_params->lpstrTitle && m_params->lpstrTitle[0])
    SetWindowTextW(m_hwnd, m_params->lpstrTitle);
}

BOOL FileDialog::AcceptPath(const WCHAR* path) {
  // A path that already is the caller's buffer needs no size check.
  if (path != m_params->lpstrFile && !ResultFits(path, m_params->nMaxFile)) {
    ShowProblem(IDS_ERR_NAME_TOO_LONG);
    return FALSE;
  }
  return AcceptFileName(m_hwnd, m_params, path);
}

BOOL FileDialog::BrowseForFolder(WCHAR* folder) {
  FileDialogParams browse = {};
  // The fields left at zero mean no hook and no template of the caller's, so the library's own
  // dialog appears.
  browse.lStructSize = sizeof browse;
  browse.hwndOwner = m_hwnd;
  browse.lpstrFile = folder;
  browse.nMaxFile = MAX_PATH - 1;
  return ShowFolderDialog(&browse, nullptr);
}

void FileDialog::ShowProblem(UINT textId) {
  ShowMessageBox(m_hwnd, MB_OK | MB_ICONEXCLAMATION, IDS_CAPTION_ERROR, textId);
}
