// CommandTarget: what the command-line interpreter acts on. The main window
// is the program's target; tests put a fake in its place and look at the
// requests it received.
#pragma once

#include <windows.h>

class ScheduledTask;
struct PlayRequest;
struct RecordRequest;

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;

  // The request's texts and format are borrowed for the call.
  virtual void Record(const RecordRequest& request) = 0;
  virtual void StartPlaying(const PlayRequest& request) = 0;
  // Starts a prepared recording, pauses a running one, resumes a paused one.
  virtual void ToggleRecordPause() = 0;
  virtual void Stop() = 0;
  // Ends the program as its menu's Exit does (after the current message).
  virtual void Exit() = 0;
  // The task of the scheduled event named name (the caller releases it);
  // FALSE and *task null when there is none.
  virtual BOOL GetScheduledTask(const WCHAR* name, ScheduledTask** task) = 0;
  // Whether call recordings leave the window in the background (the
  // setting PhoneBackground).
  virtual BOOL CallsStayInBackground() = 0;
  // A command was refused: tell the user why (a string id).
  virtual void Refuse(UINT messageId) = 0;
};
