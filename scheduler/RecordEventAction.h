// RecordEventAction: the "Record" action of a scheduled event. It records
// for the event's length and then leaves the program, also turning the
// device off, or does neither. Its parameter block is two items of one byte
// each: {1, exitProgram}, {1, powerOff} (6 bytes).
#pragma once

#include "scheduler/EventAction.h"
#include "scheduler/EventActionType.h"

#include <windows.h>

constexpr DWORD kRecordEventTypeId = 1218;
constexpr DWORD kRecordEventParamsSize = 6;

// What happens after the recording, as the properties dialog's rows.
enum class AfterRecording : int { Nothing = 0, ExitProgram = 1, ExitAndPowerOff = 2 };

class RecordEventAction final : public EventAction {
 public:
  RecordEventAction() : EventAction(kRecordEventTypeId), m_exitProgram(0), m_powerOff(0) {}

  // A new action that does nothing after recording; FALSE when it cannot be
  // allocated.
  static BOOL Create(EventAction** action);

  // Dialog 1046 on a copy; Done takes its choice.
  void EditProperties(HWND parent) override;
  // Null buffer: *size = 6. Else writes the block into *size bytes (*size
  // unchanged); FALSE when fewer than 6.
  BOOL GetParams(BYTE* buffer, DWORD* size) override;
  // All or nothing: FALSE, the action unchanged, for a block without two
  // one-byte items.
  BOOL SetParams(const BYTE* buffer, DWORD size) override;

  BOOL ExitsProgram() const { return m_exitProgram != 0; }
  BOOL PowersOff() const { return m_powerOff != 0; }
  // Exit wins when both flags are stored.
  AfterRecording GetAfterRecording() const;
  void SetAfterRecording(AfterRecording after);

 private:
  BYTE m_exitProgram;
  BYTE m_powerOff;
};

// The type's descriptor, built on first use (its name from the resources).
const EventActionType* GetRecordEventActionType();
