// What the areas of the program below the application object ask of it:
// its title, registry key and window class, the hardware buttons and
// their commands, the bookmark store and the scheduler it makes on first
// use, and the word that the main window came or went. The application
// object implements it; the areas reach it here, at the bottom of app/,
// so that none of them includes the application. UI thread only.
#pragma once

#include <windows.h>

class BookmarkStore;
class HwKeyManagerBase;
class ScheduleManager;
struct ButtonCommand;

// The program's version as written to "Version" and shown in captions.
constexpr DWORD kProgramVersion = 401;

class AppServices {
 public:
  virtual const WCHAR* GetRegistryKeyPath() const = 0;
  virtual const WCHAR* GetTitle() const = 0;
  virtual const WCHAR* GetWindowClassName() const = 0;
  // The hardware-buttons manager; null until the start has made it.
  virtual HwKeyManagerBase* GetButtonManager() const = 0;
  // The table of assignable commands with their default keys; static data.
  virtual void GetButtonCommands(const ButtonCommand** table, int* count) const = 0;
  // Both made on first use and owned by the application; null when they
  // cannot be made.
  virtual BookmarkStore* GetBookmarkStore() = 0;
  virtual ScheduleManager* GetScheduler() = 0;
  virtual void MainWindowCreated(HWND window) = 0;
  virtual void MainWindowClosed() = 0;
  virtual void RequestPowerOffAfterExit() = 0;

 protected:
  ~AppServices() = default;
};

// The application object, as the areas below it see it.
extern AppServices& TheAppServices;
