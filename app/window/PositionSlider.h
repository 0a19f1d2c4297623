// The skin slider "Track": while recording a progress bar of the free
// storage used, while playing a seek bar with the file's bookmarks as
// marks. Dragging it pauses a running playback, seeks on release and plays
// on; a tap seeks and leaves the playback as it was. UI thread only.
#pragma once

#include <windows.h>

class AudioEngine;
class BookmarkCollection;
class SliderElement;
class TransportController;

class PositionSlider {
 public:
  PositionSlider(AudioEngine* engine, TransportController* controller);
  PositionSlider(const PositionSlider&) = delete;
  PositionSlider& operator=(const PositionSlider&) = delete;

  // slider may be null. The first bind shows a new slider at the start,
  // as it stays until something opens (a slider of a rebuilt skin has
  // taken over the old one's state).
  void Bind(SliderElement* slider);

  void SetupForRecording(DWORD lengthMs);
  // The marks are shown when showMarks (loaded by LoadMarks).
  void SetupForPlaying(DWORD durationMs, DWORD positionMs, BOOL showMarks);
  void SetPosition(DWORD ms);
  void ClearMarks();
  // The marks of path from bookmarks, once per file.
  void LoadMarks(const BookmarkCollection* bookmarks, const WCHAR* path);
  // Marks switched on after the file was set up without them are loaded
  // from bookmarks (null: none to load, as when nothing plays).
  void ShowMarks(BOOL show, const BookmarkCollection* bookmarks, const WCHAR* path);
  // A mark at second for a bookmark just added (tag: its index).
  void AddMark(DWORD second, DWORD tag);
  BOOL MarksLoaded() const { return m_marksLoaded; }

  // The slider moved to seconds: the position to show, in ms.
  DWORD OnDragMove(DWORD seconds);
  // The slider was let go at seconds (a tap: without a move before).
  void OnDragEnd(DWORD seconds);

 private:
  int PlayerPaused(BOOL noSync);

  AudioEngine* m_engine;
  TransportController* m_controller;
  SliderElement* m_slider = nullptr;
  BYTE m_seekArmed = 1;  // no move of the current drag has been seen yet
  BYTE m_wasPaused = 0;  // the playback was paused when the drag began
  BYTE m_marksLoaded = 0;
  BYTE m_bound = 0;
};
