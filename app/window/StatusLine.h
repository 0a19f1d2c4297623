// The skin texts "Title" (the current file's name) and "Info" (a message
// shown in its place, for a while or until replaced). UI thread only.
#pragma once

#include <windows.h>

class TextElement;

constexpr UINT_PTR kStatusTimerId = 1214;
constexpr UINT kStatusMessageMs = 1500;

// "Volume <percent>%" of an engine volume 0-65535 into out (outChars),
// the text from the language module (ResourceInstance).
void FormatVolumeText(DWORD volume, WCHAR* out, int outChars);

class StatusLine {
 public:
  // window receives kStatusTimerId.
  explicit StatusLine(HWND window);
  ~StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Either may be null. The first bind also hides "Info".
  void Bind(TextElement* title, TextElement* info);

  void SetTitle(const WCHAR* text);
  // A non-empty text replaces the title (for kStatusMessageMs when
  // temporary); an empty one brings the title back.
  void ShowMessage(const WCHAR* text, BOOL temporary);
  void ShowMessage(UINT stringId, BOOL temporary);
  // Timer kStatusTimerId.
  void RestoreTitle();

  // showName: the recording is the one asked for (nothing else pending).
  void OnRecorderOpened(BOOL ok, BOOL showName, const WCHAR* fileName);
  void OnRecorderStarted(BOOL ok, const WCHAR* fileName);
  void OnRecorderPaused(BOOL ok);
  void OnRecorderClosed(BOOL ok);
  void OnPlayerOpened(BOOL ok, const WCHAR* fileName);
  void OnPlayerClosed(BOOL ok);

 private:
  void ShowInfo(bool show);

  HWND m_window;
  TextElement* m_title = nullptr;
  TextElement* m_info = nullptr;
  BYTE m_recordingShown = 0;
  BYTE m_bound = 0;
};
