/*
 * Holds the after-recording choice as two one-byte flags and moves it between three forms: those
 * flags, the row enum the dialog works with, and the stored block of two parameter items. The
 * dialog's result and SetParams both end up in the flags, which GetParams writes out again.
 */
#include "scheduler/RecordEventAction.h"

#include "foundation/ResourceStrings.h"
#include "resources/resource.h"
#include "scheduler/ParamItem.h"
#include "scheduler/RecordEventDialog.h"

#include <new>

BOOL RecordEventAction::Create(EventAction** action) {
  if (!action)
    return FALSE;
  *action = new (std::nothrow) RecordEventAction();
  return *action != nullptr;
}

AfterRecording RecordEventAction::GetAfterRecording() const {
  // A stored block may set both flags; 1 and 1 reads as ExitProgram, and confirming the dialog
  // then rewrites them as 1 and 0.
  if (m_exitProgram)
    return AfterRecording::ExitProgram;
  return m_powerOff ? AfterRecording::ExitAndPowerOff : AfterRecording::Nothing;
}

void RecordEventAction::SetAfterRecording(AfterRecording after) {
  m_exitProgram = after == AfterRecording::ExitProgram;
  m_powerOff = after == AfterRecording::ExitAndPowerOff;
}

void RecordEventAction::EditProperties(HWND parent) {
  RecordEventDialog dialog(parent, GetAfterRecording());
  if (dialog.DoModal() == IDOK)
    SetAfterRecording(dialog.Choice());
}

BOOL RecordEventAction::GetParams(BYTE* buffer, DWORD* size) {
  if (!size)
    return FALSE;
  if (!buffer) {
    *size = kRecordEventParamsSize;
    return TRUE;
  }
  BYTE* cursor = buffer;
  DWORD remaining = *size;
  return PutParamItem(&cursor, &remaining, &m_exitProgram, 1) && PutParamItem(&cursor, &remaining, &m_powerOff, 1);
}

BOOL RecordEventAction::SetParams(const BYTE* buffer, DWORD size) {
  const BYTE* cursor = buffer;
  // A null buffer counts as an empty block, so the first read has no bytes to take.
  DWORD remaining = buffer ? size : 0;
  // Both items are read into locals first: a bad second item must not leave the first flag
  // changed.
  BYTE exitProgram = 0;
  BYTE powerOff = 0;
  if (!GetParamItem(&cursor, &remaining, &exitProgram, 1) || !GetParamItem(&cursor, &remaining, &powerOff, 1))
    return FALSE;
  m_exitProgram = exitProgram;
  m_powerOff = powerOff;
  return TRUE;
}

const EventActionType* GetRecordEventActionType() {
  static WCHAR s_name[MAX_PATH];
  static const EventActionType s_type(kRecordEventTypeId, LoadResString(IDS_SOFTKEY_RECORD, s_name, MAX_PATH), u"",
                                      TRUE, TRUE, RecordEventAction::Create);
  return &s_type;
}
