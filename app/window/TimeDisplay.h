// The skin time element "Time": value 0 the position, value 1 the time
// left (negative, counting towards 0) of the free storage while recording
// or of the file while playing. UI thread only.
#pragma once

#include <windows.h>

class TimeElement;

class TimeDisplay {
 public:
  TimeDisplay() = default;
  TimeDisplay(const TimeDisplay&) = delete;
  TimeDisplay& operator=(const TimeDisplay&) = delete;

  void Bind(TimeElement* element) { m_element = element; }

  // maxRecordMs: what the free storage holds; 0xFFFFFFFF for "more than
  // that".
  void SetupForRecording(DWORD maxRecordMs);
  void SetupForPlaying(DWORD durationMs, DWORD positionMs);
  // Each level tick.
  void Show(DWORD positionMs);
  // Both values 0 and minus the length.
  void ShowStart() { Show(0); }

  // The element's values are signed: a length beyond them saturates.
  static int ToLengthMs(DWORD ms);
  int LengthMs() const { return m_lengthMs; }

 private:
  void Setup(DWORD lengthMs, DWORD positionMs);

  TimeElement* m_element = nullptr;
  int m_lengthMs = 0;
};
