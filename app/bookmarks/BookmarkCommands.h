// The main window's bookmark commands: adding a bookmark at the play
// position, jumping to a bookmark, the Bookmarks submenu, the bookmark
// manager and showing or hiding the marks on the position slider. Holds no
// state: it reaches the recording path, the bookmark store, the engine and
// the transport controller each time. UI thread only.
#pragma once

#include <windows.h>

class AudioEngine;
class BookmarkCollection;
class BookmarkStore;
class BookmarkView;
class RecordingPath;
class TransportController;

// Commands of the main window handled here.
constexpr UINT kCmdAddBookmark = 13016;
constexpr UINT kCmdBookmarkManager = 13017;
constexpr UINT kCmdBookmarkOptions = 13020;
constexpr UINT kCmdToggleBookmarkMarks = 1224;
constexpr UINT kCmdBookmarkNumber = 13080;   // 13080 .. 13088: bookmark #1 .. #9
constexpr UINT kCmdRecentBookmark = 13091;   // 13091 .. 13099: first bookmark of the nth recent entry
constexpr int kBookmarkJumpCount = 9;

class Bookmark;

// A row of the Bookmarks submenu: the bookmark's time, then its text, at
// most kBookmarkMenuChars - 1 characters (a longer one ends in "...").
constexpr int kBookmarkMenuChars = 33;
void BookmarkMenuText(const Bookmark& bookmark, WCHAR* out);

// The bookmark options dialog, which the commands run but do not own; 1 or
// 702 when its choice was stored.
typedef int (*BookmarkOptionsRunner)(HWND parent);

class BookmarkCommands {
 public:
  typedef BookmarkStore* (*StoreGetter)();

  // Everything is borrowed for the object's life; options may be null (the
  // options command then does nothing).
  BookmarkCommands(BookmarkView* view, AudioEngine* engine, TransportController* controller, RecordingPath* path,
                   StoreGetter store, BookmarkOptionsRunner options);
  BookmarkCommands(const BookmarkCommands&) = delete;
  BookmarkCommands& operator=(const BookmarkCommands&) = delete;

  // One of the commands above; FALSE for any other.
  BOOL OnCommand(UINT command);
  // The Action submenu of the main menu, as it opens.
  void UpdateMenu(HMENU actionMenu);

  void AddAtPlayPosition();
  void JumpToNumber(int n);
  void JumpToRecent(int n);
  // Plays path from second on (opened, not started, when it is not the
  // open file); TRUE when the jump was made.
  BOOL JumpTo(const WCHAR* path, DWORD second);
  void ShowManager();
  void ShowOptions();
  void ToggleShowMarks();

 private:
  BookmarkCollection* Collection() const;
  const WCHAR* CurrentPath() const;

  BookmarkView* m_view;
  AudioEngine* m_engine;
  TransportController* m_controller;
  RecordingPath* m_path;
  StoreGetter m_store;
  BookmarkOptionsRunner m_options;
};
