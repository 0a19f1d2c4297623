// The one application object of the program: builds its paths and registry
// key, loads the settings, makes sure only one instance runs, sets up the
// libraries, lets the main window start, runs the message loop and shuts
// everything down in a fixed order.
#pragma once

#include <windows.h>

#include <atomic>

#include "app/settings/AppServices.h"
#include "app/transport/SingleInstance.h"
#include "foundation/HwKeyManagerBase.h"
#include "foundation/SavedCursor.h"

class BookmarkStore;
class ScheduleManager;

constexpr int kButtonCommandCount = 35;

class Application final : public AppServices {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // commandLine: the arguments only. 0 on success or when the command line
  // went to the running instance; -1 when start-up failed.
  int Run(HINSTANCE instance, const WCHAR* commandLine);

  // keyPath, keyName and bookmarksPath from the program's module path.
  void BuildPaths();
  // The settings from keyPath; on a first start "Version" and "Language".
  void LoadSettings();
  void ReadAppId();
  // A later start hands over with the AppID the running instance of this
  // install published, while the registry is as it was when that AppID was
  // read. FALSE when it did not: the AppID is read from the registry then.
  BOOL HandOverWithPublishedAppId(const WCHAR* commandLine);
  // Shows why a start that found another one still starting ends; -1.
  int EndWhileAnotherStarts();
  void PublishAppId();
  void RepublishAfterOwnWrites();
  void CopyTitle();
  BOOL InitLibraries();
  void RemoveLeftoverFiles();
  BOOL InitButtons();
  void MessageLoop();
  void Shutdown(BOOL failed);
  void PowerOff();
  void RequestPowerOffAfterExit() override { m_powerOffAfterExit = 1; }

  // The table of assignable commands with their default keys.
  static void GetDefaultCommands(const ButtonCommand** table, int* count);
  void GetButtonCommands(const ButtonCommand** table, int* count) const override { GetDefaultCommands(table, count); }

  const WCHAR* GetRegistryKeyPath() const override { return m_keyPath; }
  const WCHAR* GetAppKeyName() const { return m_keyName; }
  const WCHAR* GetBookmarksPath() const { return m_bookmarksPath; }
  // Created and loaded from the bookmarks path on first use, written and
  // freed by Shutdown; null when it cannot be made.
  BookmarkStore* GetBookmarkStore() override;
  const WCHAR* GetTitle() const override { return m_appTitle; }
  const WCHAR* GetWindowClassName() const override { return m_appId; }
  HWND GetMainWindow() const { return m_mainWindow; }
  HwKeyManagerBase* GetButtonManager() const override { return m_buttons; }

  // Made on first use with the Record and Play action types registered,
  // released by Shutdown; null when it cannot be made.
  ScheduleManager* GetScheduler() override;
  // The main window tells that it exists: later starts find it and hand
  // over from now on, also while a box of the start waits for its user.
  void MainWindowCreated(HWND window) override;
  // The main window tells that it is gone.
  void MainWindowClosed() override;

 private:
  // The host asks the program to end (shutdown, closed terminal, Ctrl+C):
  // from the platform's thread, it closes the main window as the Exit
  // command does, once there is one.
  static BOOL WINAPI OnEndRequest(DWORD event);
  void CloseForEndRequest();
  BOOL StartMainWindow(const WCHAR* commandLine);
  void WriteFirstStartValues();
  void SaveBookmarks();
  void TellBookmarksUnreadable();
  [[nodiscard]] BOOL RegisterEventTypes();

  HINSTANCE m_instance;
  WCHAR m_appId[64];
  WCHAR m_appTitle[64];
  WCHAR m_keyPath[MAX_PATH];
  WCHAR m_keyName[MAX_PATH];
  WCHAR m_bookmarksPath[MAX_PATH];
  HWND m_mainWindow;
  HwKeyManagerBase* m_buttons;
  BYTE m_powerOffAfterExit;
  BookmarkStore* m_bookmarkStore;
  ScheduleManager* m_scheduler;
  SingleInstance m_singleInstance;
  // While the window exists, its AppID is published; the process's count of
  // registry writes when it last was.
  bool m_publishing = false;
  unsigned long long m_writesPublished = 0;
  std::atomic<HWND> m_endRequestTarget{nullptr};
  std::atomic<bool> m_endRequested{false};
  std::atomic<bool> m_endRequestPosted{false};
  // The cursor before the wait cursor of the start-up.
  SavedCursor m_savedCursor;
};

extern Application TheApplication;
