/*
 * Keeps the path of a play action and converts it to and from a parameter block. The dialog and
 * SetParams both hand their result to SetFilePath, which keeps the buffer terminated and
 * zero-filled.
 */
#include "scheduler/PlayEventAction.h"

#include "foundation/ResourceStrings.h"
#include "resources/resource.h"
#include "scheduler/ParamItem.h"
#include "scheduler/PlayEventDialog.h"

#include <cstring>
#include <new>

BOOL PlayEventAction::Create(EventAction** action) {
  if (!action)
    return FALSE;
  *action = new (std::nothrow) PlayEventAction();
  return *action != nullptr;
}

void PlayEventAction::SetFilePath(const WCHAR* path) {
  // GetParams writes the whole buffer, so remains of a longer old path must go. As this happens
  // before the copy, path must not point into m_filePath.
  memset(m_filePath, 0, MAX_PATH * sizeof(WCHAR));
  if (path)
    wcsncpy(m_filePath, path, MAX_PATH - 1);
}

void PlayEventAction::EditProperties(HWND parent) {
  PlayEventDialog dialog(parent, m_filePath);
  if (dialog.DoModal() == IDOK)
    SetFilePath(dialog.Path());
}

BOOL PlayEventAction::GetParams(BYTE* buffer, DWORD* size) {
  if (!size)
    return FALSE;
  if (!buffer) {
    *size = kPlayEventParamsSize;
    return TRUE;
  }
  BYTE* cursor = buffer;
  DWORD remaining = *size;
  return PutParamItem(&cursor, &remaining, m_filePath, kPlayEventPathBytes);
}

BOOL PlayEventAction::SetParams(const BYTE* buffer, DWORD size) {
  const BYTE* cursor = buffer;
  // A null buffer counts as empty, which makes GetParamItem fail.
  DWORD remaining = buffer ? size : 0;
  WCHAR path[MAX_PATH];
  if (!GetParamItem(&cursor, &remaining, path, kPlayEventPathBytes))
    return FALSE;
  // The stored units may lack a terminator, and SetFilePath needs one.
  path[MAX_PATH - 1] = 0;
  SetFilePath(path);
  return TRUE;
}

const EventActionType* GetPlayEventActionType() {
  static WCHAR s_name[MAX_PATH];
  // The descriptor keeps the pointer to the name, so the buffer is static too. The text is loaded
  // once, on the first call.
  static const EventActionType s_type(kPlayEventTypeId, LoadResString(IDS_EVENT_PLAY, s_name, MAX_PATH), u"", FALSE,
                                      TRUE, PlayEventAction::Create);
  return &s_type;
}
