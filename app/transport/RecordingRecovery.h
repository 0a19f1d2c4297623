// Recordings that a crash, a power cut or a pulled card left hidden: found
// on the list of recordings in progress (audio/recorder/RecordingsInProgress)
// when the program starts and when a storage card comes in, mended
// (audio/recorder/RecordingRepair), made visible, and told to the user
// once. A name claimed for a recording that never got audio is removed.
// Nothing else is searched for: a hidden file the list does not name, or
// names with another file's identity, is someone else's. UI thread only.
#pragma once

#include <windows.h>

#include "foundation/Window.h"

// The recordings listed as in progress, wherever they lie. card, when not
// null, keeps only those on that storage card ("\Storage Card"). The
// recording at skipPath (the one being made) is never touched. Returns how
// many recordings were recovered.
int RecoverRecordings(const WCHAR* card, const WCHAR* skipPath);

// "1 recording was recovered" / "%d recordings were recovered" into out
// (outChars); FALSE for a count of 0.
BOOL FormatRecoveredText(int count, WCHAR* out, int outChars);

// Recovers what the folders hold when the program starts and whenever a
// storage card is inserted (the copies a pulled card cut off first:
// filemanager/operations/CopiesInProgress), and tells the main window how
// many recordings it recovered. Its hidden child window of the main window receives the
// shell's notices of inserted cards (a window of its own, since the file
// list gives up every registration of the main window when it changes
// folder).
class RecordingRecovery : private Window {
 public:
  // Posted to the main window with the count in wParam.
  static constexpr UINT kRecoveredMessage = WM_USER + 600;

  RecordingRecovery() = default;
  ~RecordingRecovery() override = default;

  // Recovers at once (nothing is being recorded yet) and starts watching
  // for cards; FALSE when the watch could not be set up (recovery at start
  // happened anyway).
  BOOL Start(HWND mainWindow);

 private:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Recover(const WCHAR* card);

  HWND m_mainWindow = nullptr;
};
