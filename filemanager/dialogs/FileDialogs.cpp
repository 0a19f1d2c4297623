// What the file dialogs share with their callers: notifications, accepting
// a result and the filter list.

#include "filemanager/dialogs/FileDialogs.h"

#include "filemanager/dialogs/FileDialogResults.h"

#include <cstring>
#include <cwchar>

// Sends WM_NOTIFY synchronously, so the record can live on the stack; the owner must not keep its
// address. Without params or an owner the result is 0, which AcceptFileName takes as consent.
LRESULT SendDialogNotify(HWND dialog, UINT code, FileDialogParams* params, WCHAR* text) {
  if (!params || !params->hwndOwner)
    return 0;
  FileDialogNotify record = {};
  record.hdr.hwndFrom = dialog;
  record.hdr.idFrom = kFileDialogNotifyId;
  record.hdr.code = code;
  record.lpOFN = params;
  record.pszFile = text;
  return SendMessageW(params->hwndOwner, WM_NOTIFY, kFileDialogNotifyId, reinterpret_cast<LPARAM>(&record));
}

BOOL AcceptFileName(HWND dialog, FileDialogParams* params, const WCHAR* path) {
  if (!params || !params->lpstrFile || !path)
    return FALSE;
  // When path is lpstrFile itself, the buffer already holds a finished result. A multiple result
  // has NULs between its entries, so copying it by wcslen would keep the first text alone.
  if (path != params->lpstrFile) {
    // The path and a second NUL must fit the caller's buffer.
    if (!ResultFits(path, params->nMaxFile))
      return FALSE;
    const size_t length = wcslen(path);
    memmove(params->lpstrFile, path, length * sizeof(WCHAR));
    params->lpstrFile[length] = 0;
    params->lpstrFile[length + 1] = 0;
  }
  params->nFileOffset = ResultNameOffset(params->lpstrFile);
  params->nFileExtension = ResultExtensionOffset(params->lpstrFile);
  return SendDialogNotify(dialog, CDN_FILEOK, params, params->lpstrFile) == 0;
}

void FillFilterList(HWND listBox, const WCHAR* filter, DWORD filterIndex) {
  const WCHAR* cursor = FilterOrDefault(filter);
  const WCHAR* description = nullptr;
  const WCHAR* pattern = nullptr;
  while (NextFilterPair(&cursor, &description, &pattern)) {
    // The item data points into the filter text and is not a copy, so that text must outlive the
    // list box.
    const LRESULT index = SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description));
    if (index >= 0)
      SendMessageW(listBox, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(pattern));
  }
  // Filter index 3 selects row 2. Zero is handled apart because the DWORD would wrap round at 0 -
  // 1.
  SendMessageW(listBox, LB_SETCURSEL, filterIndex < 1 ? 0 : filterIndex - 1, 0);
}
