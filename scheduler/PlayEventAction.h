// PlayEventAction: the "Play" action of a scheduled event: plays one file.
// Its parameter block is one item holding the whole 260-unit path buffer
// (522 bytes); the units behind the path's terminator are zero.
#pragma once

#include "scheduler/EventAction.h"
#include "scheduler/EventActionType.h"

#include <windows.h>

constexpr DWORD kPlayEventTypeId = 1219;
constexpr WORD kPlayEventPathBytes = MAX_PATH * sizeof(WCHAR);
constexpr DWORD kPlayEventParamsSize = 2 + kPlayEventPathBytes;

class PlayEventAction final : public EventAction {
 public:
  PlayEventAction() : EventAction(kPlayEventTypeId), m_filePath() {}

  // A new action with an empty path; FALSE when it cannot be allocated.
  static BOOL Create(EventAction** action);

  // Dialog 1010 on a copy of the path; Done takes the edited one.
  void EditProperties(HWND parent) override;
  // Null buffer: *size = 522. Else writes the block into *size bytes
  // (*size unchanged); FALSE when fewer than 522.
  BOOL GetParams(BYTE* buffer, DWORD* size) override;
  // All or nothing: FALSE, the action unchanged, for a block whose item is
  // missing, cut short or not 520 bytes. A path without a terminator ends
  // at 259 units.
  BOOL SetParams(const BYTE* buffer, DWORD size) override;

  const WCHAR* GetFilePath() const { return m_filePath; }
  // At most MAX_PATH - 1 characters are kept.
  void SetFilePath(const WCHAR* path);

 private:
  WCHAR m_filePath[MAX_PATH];
};

const EventActionType* GetPlayEventActionType();
