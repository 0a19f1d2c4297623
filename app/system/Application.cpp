#include "app/system/Application.h"

#include <cstring>
#include <new>

#include "app/bookmarks/BookmarkStore.h"
#include "audio/engine/AudioEngine.h"
#include "app/settings/SettingsStore.h"
#include "app/system/ProgramKey.h"
#include "app/window/MainWindow.h"
#include "app/settings/SystemIntegration.h"
#include "filemanager/items/ShellLibrary.h"
#include "foundation/HwKeyManager.h"
#include "foundation/LeftoverFiles.h"
#include "foundation/Allocator.h"
#include "foundation/ControlClasses.h"
#include "foundation/ErrorStack.h"
#include "foundation/RegKey.h"
#include "foundation/WindowHelpers.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"
#include "scheduler/PlayEventAction.h"
#include "scheduler/RecordEventAction.h"
#include "scheduler/ScheduleManager.h"

#include <vocel/instancenote.h>

Application TheApplication;
AppServices& TheAppServices = TheApplication;

namespace {

const WCHAR kLanguageModule[] = u"Lang\\Vocel";
const WCHAR kVersionValue[] = u"Version";
const WCHAR kLanguageValue[] = u"Language";

constexpr int kIdentityChars = kAppIdChars;

void CopyCut(WCHAR* out, const WCHAR* text, size_t outChars) {
  wcsncpy(out, text, outChars - 1);
  out[outChars - 1] = 0;
}

const ButtonCommand kDefaultCommands[kButtonCommandCount] = {
    {1205, 13050, 0, 0},     {1206, 13051, 0x0D, 0},  {1207, 13052, 0, 0},     {1208, 13053, 0x25, 0},
    {1209, 13054, 0x27, 0},  {1210, 13055, 0x26, 0},  {1211, 13056, 0x28, 0},  {13121, 30205, 0, 0},
    {13016, 30170, 0, 0},    {1224, 30201, 0, 0},     {13080, 30171, 0x31, 0}, {13081, 30172, 0x32, 0},
    {13082, 30173, 0x33, 0}, {13083, 30174, 0x34, 0}, {13084, 30175, 0x35, 0}, {13085, 30176, 0x36, 0},
    {13086, 30177, 0x37, 0}, {13087, 30178, 0x38, 0}, {13088, 30179, 0x39, 0}, {13018, 30194, 0, 0},
    {13117, 13117, 0, 0},    {13118, 13118, 0, 0},    {30025, 30025, 0, 0},    {30026, 30026, 0, 0},
    {30017, 30017, 0, 0},    {13120, 13120, 0, 0},    {30006, 30006, 0, 0},    {13074, 30167, 0, 0},
    {13167, 30156, 0, 0},    {13168, 30155, 0, 0},    {13169, 30154, 0, 0},    {13170, 30157, 0, 0},
    {13026, 30196, 0, 0},    {1226, 30202, 0, 0},     {13027, 30137, 0, 0},
};

}  // namespace

void Application::GetDefaultCommands(const ButtonCommand** table, int* count) {
  if (table)
    *table = kDefaultCommands;
  if (count)
    *count = kButtonCommandCount;
}

Application::Application()
    : m_instance(nullptr),
      m_appId(),
      m_appTitle(),
      m_keyPath(),
      m_keyName(),
      m_bookmarksPath(),
      m_mainWindow(nullptr),
      m_buttons(nullptr),
      m_powerOffAfterExit(0),
      m_bookmarkStore(nullptr),
      m_scheduler(nullptr) {}

// The store is written only by Shutdown; an application ended otherwise
// (a test) frees it unwritten.
Application::~Application() {
  delete m_bookmarkStore;
}

BookmarkStore* Application::GetBookmarkStore() {
  if (!m_bookmarkStore) {
    BookmarkStore* store = new (std::nothrow) BookmarkStore();
    if (!store || !store->Load(m_bookmarksPath)) {
      delete store;
      return nullptr;
    }
    // Kept before the box opens: what its message loop asks for finds the
    // store and no second box.
    m_bookmarkStore = store;
    if (store->IsUnreadable())
      TellBookmarksUnreadable();
  }
  return m_bookmarkStore;
}

// The store lives for the whole run, so this is said once.
void Application::TellBookmarksUnreadable() {
  ShowMessageBox(m_mainWindow, MB_OK | MB_ICONEXCLAMATION, IDS_CAPTION_WARNING, IDS_ERR_BOOKMARKS_UNREADABLE,
                 m_bookmarksPath);
}

void Application::SaveBookmarks() {
  if (!m_bookmarkStore)
    return;
  m_bookmarkStore->SaveAndClose();
  delete m_bookmarkStore;
  m_bookmarkStore = nullptr;
}

void Application::BuildPaths() {
  m_keyPath[0] = m_keyName[0] = m_bookmarksPath[0] = 0;
  WCHAR folder[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return;
  WCHAR* fileName = wcsrchr(folder, u'\\');
  if (!fileName)
    return;  // no folder: the settings come from their defaults
  *fileName = 0;
  const WCHAR* folderName = wcsrchr(folder, u'\\');
  folderName = folderName ? folderName + 1 : folder;
  if (wcslen(kProgramKeyRoot) + 1 + wcslen(folderName) >= MAX_PATH ||
      wcslen(folder) + 1 + wcslen(kProgramBookmarksFile) >= MAX_PATH)
    return;
  wcscpy(m_keyName, folderName);
  swprintf(m_keyPath, MAX_PATH, u"%s\\%s", kProgramKeyRoot, m_keyName);
  swprintf(m_bookmarksPath, MAX_PATH, u"%s\\%s", folder, kProgramBookmarksFile);
}

void Application::LoadSettings() {
  TheSettings.Load(m_keyPath);
}

// What an installer or an update tool reads to learn the installed version
// and language.
void Application::WriteFirstStartValues() {
  RegKey key(m_keyPath, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, TRUE))
    return;
  WCHAR language[kSharedTextBufferChars];
  LoadResString(IDS_LANGUAGE_NAME, language, kSharedTextBufferChars, m_instance);
  key.SetDword(kVersionValue, kProgramVersion);
  key.SetString(kLanguageValue, language);
  key.Flush();
}

// Only the AppID is read before the single-instance check: a start that
// hands its command line over never needs the other settings.
void Application::ReadAppId() {
  WCHAR text[kSettingTextChars];
  SettingsStore::ReadStoredText(m_keyPath, kSettingAppID, text);
  CopyCut(m_appId, text, kIdentityChars);
}

// Later starts of this install find the window without the registry. The
// start may have written its key since the AppID was read, so it is read
// again after the key's stamp that the note carries; a stored AppID that no
// longer names this window is not published (nor one without a key).
void Application::PublishAppId() {
  m_writesPublished = device::RegistryWritesOfThisProcess();
  RegKey key(m_keyPath, HKEY_LOCAL_MACHINE);
  device::RegistryStamp readAfter;
  if (!key.Open(nullptr, FALSE) || !device::ReadKeyStamp(key.Handle(), &readAfter))
    return;
  WCHAR text[kSettingTextChars];
  SettingsStore::ReadStoredText(m_keyPath, kSettingAppID, text);
  WCHAR stored[kIdentityChars];
  CopyCut(stored, text, kIdentityChars);
  if (wcscmp(stored, m_appId) == 0)
    device::PublishInstanceNote(m_keyPath, m_appId, readAfter);
}

// Saves the registry's open at every hand-over, and the instance lock: the
// note is there only while the instance's window exists. A note whose
// window no longer answers (its instance was killed) is passed by, and the
// start goes on as without a note.
BOOL Application::HandOverWithPublishedAppId(const WCHAR* commandLine) {
  return device::ReadInstanceNote(m_keyPath, m_appId, kIdentityChars) &&
         m_singleInstance.HandOverToWindowOf(m_appId, commandLine);
}

// The box speaks the user's language under the program's title; nothing is
// written and no instance is made.
int Application::EndWhileAnotherStarts() {
  LoadSettings();
  CopyTitle();
  LoadLanguage(m_instance, m_keyName, kLanguageModule);
  TheErrorStack->SetTitle(m_appTitle, static_cast<int>(kProgramVersion));
  TheErrorStack->Show(nullptr);
  FreeLanguage();
  DestroyAllocator();
  return -1;
}

// The AppID stays as read for the single-instance check, so that the window
// class always matches what a later start looks for.
void Application::CopyTitle() {
  WCHAR text[kSettingTextChars];
  TheSettings.GetString(kSettingAppTitle, text);
  CopyCut(m_appTitle, text, kIdentityChars);
}

BOOL Application::InitLibraries() {
  TheErrorStack->SetTitle(m_appTitle, static_cast<int>(kProgramVersion));
  // The language is loaded already. The library also puts back the power
  // time-outs that a run ended during a long file operation left changed.
  InitShellLibrary(nullptr, nullptr, nullptr);
  // The hyperlinks and progress bars of the dialog templates; a dialog
  // whose class is missing only loses that control.
  (void)RegisterControlClasses(kWebLinkClassBit | kProgressCtrlClassBit);
  return TRUE;
}

// Partial files that a run ended in the middle of an export left; those on
// a storage card that is out go when it comes in (this thread watches).
void Application::RemoveLeftoverFiles() {
  TheLeftoverFiles.Open(m_keyPath);
  TheLeftoverFiles.Sweep();
}

// The assignments are loaded, or the defaults taken on a first start or when
// none are stored; then the main window gets the assigned keys.
BOOL Application::InitButtons() {
  m_buttons = CreateHwKeyManager();
  if (!m_buttons || !m_buttons->Init()) {
    TheErrorStack->Push(__FILE__, __LINE__);
    return FALSE;
  }
  if (!m_buttons->Load(m_keyPath, nullptr) || TheSettings.GetDword(kSettingFirstTime))
    m_buttons->SetDefaults(kDefaultCommands, kButtonCommandCount);
  m_buttons->SetTargetWindow(m_mainWindow);
  m_buttons->GrabAssigned();
  return TRUE;
}

// The skinned main window of class AppID; it runs the command line.
BOOL Application::StartMainWindow(const WCHAR* commandLine) {
  if (!TheMainWindow.Start(m_instance, m_appId, m_appTitle, m_keyPath, commandLine)) {
    TheErrorStack->Push(__FILE__, __LINE__);
    return FALSE;
  }
  m_mainWindow = TheMainWindow.Handle();
  return TRUE;
}

void Application::MainWindowCreated(HWND window) {
  m_mainWindow = window;
  m_publishing = true;
  PublishAppId();
  m_singleInstance.Release();
  m_endRequestTarget.store(window);
  CloseForEndRequest();  // one that came while the window was being made
}

void Application::MainWindowClosed() {
  m_publishing = false;
  device::WithdrawInstanceNote(m_keyPath, m_appId);
  m_mainWindow = nullptr;
  m_endRequestTarget.store(nullptr);
}

BOOL WINAPI Application::OnEndRequest(DWORD) {
  TheApplication.m_endRequested.store(true);
  TheApplication.CloseForEndRequest();
  return TRUE;
}

// Either thread may come second (the request, the window); the close is
// posted once.
void Application::CloseForEndRequest() {
  HWND window = m_endRequestTarget.load();
  if (window && m_endRequested.load() && !m_endRequestPosted.exchange(true))
    PostMessageW(window, WM_CLOSE, 0, 0);
}

ScheduleManager* Application::GetScheduler() {
  if (m_scheduler)
    return m_scheduler;
  ScheduleManager* manager = nullptr;
  if (GetScheduleManager(&manager) != 1)
    return nullptr;
  m_scheduler = manager;
  if (!RegisterEventTypes()) {
    m_scheduler->Release();
    m_scheduler = nullptr;
  }
  return m_scheduler;
}

// The program's own path and its schedule beside it.
BOOL Application::RegisterEventTypes() {
  if (!m_scheduler->Init(nullptr, nullptr))
    return FALSE;
  if (const EventActionType* record = GetRecordEventActionType())
    m_scheduler->AddActionType(record);
  if (const EventActionType* play = GetPlayEventActionType())
    m_scheduler->AddActionType(play);
  return TRUE;
}

void Application::MessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (m_buttons && !m_buttons->PreTranslateMessage(&message))
      continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    RepublishAfterOwnWrites();
  }
}

// The program writes its own key as it works (the equalizer with every file
// opened for playing, the settings); each such write ends the published
// note, so it is published again once the message that wrote is handled.
void Application::RepublishAfterOwnWrites() {
  if (m_publishing && device::RegistryWritesOfThisProcess() != m_writesPublished)
    PublishAppId();
}

void Application::Shutdown(BOOL failed) {
  // Every audio thread ends here, while the globals it reports to (the
  // error stack above all) still exist: a recording in progress is
  // finished, a player and the level monitor stop, and releasing each
  // joins its worker and device threads.
  TheAudioEngine.Close();
  if (m_scheduler)
    m_scheduler->Release();
  m_scheduler = nullptr;
  SaveBookmarks();
  TheSettings.SetDword(kSettingFirstTime, 0);
  UnregisterControlClasses();
  const BOOL settingsSaved = TheSettings.Save(m_keyPath);
  ExitShellLibrary(FALSE);
  if (m_buttons) {
    m_buttons->Release();
    m_buttons = nullptr;
  }
  TheMainWindow.Destroy();
  m_mainWindow = nullptr;
  m_savedCursor.Restore();
  if (failed || !settingsSaved) {
    // What the failed start left queued (paints, the destroyed window's
    // notices) is handled before the box takes the screen.
    PumpMessages();
    TheErrorStack->Show(nullptr);
  }
}

// As the power key does: down, up, and a moment for the device to act.
void Application::PowerOff() {
  keybd_event(VK_OFF, 0, KEYEVENTF_SILENT, 0);
  keybd_event(VK_OFF, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
  Sleep(60);
}

int Application::Run(HINSTANCE instance, const WCHAR* commandLine) {
  m_instance = instance;
  const bool hasCommandLine = commandLine && commandLine[0];
  if (hasCommandLine)
    SetPowerOn();
  if (!CreateAllocator())
    return -1;
  BuildPaths();
  if (HandOverWithPublishedAppId(commandLine)) {
    DestroyAllocator();
    return 0;
  }
  ReadAppId();
  const StartRole role = m_singleInstance.HandOverToRunningInstance(m_appId, commandLine);
  if (role == StartRole::kOtherStillStarting)
    return EndWhileAnotherStarts();
  if (role == StartRole::kHandedOver) {
    DestroyAllocator();
    return 0;
  }
  LoadSettings();
  CopyTitle();
  // A shutdown, a closed terminal or Ctrl+C ends the program as its Exit
  // does: a recording is finished and visible before the process ends.
  SetConsoleCtrlHandler(&Application::OnEndRequest, TRUE);
  // Only the instance that runs writes them: a start that hands over writes
  // nothing (and loads no resources).
  if (TheSettings.GetDword(kSettingFirstTime))
    WriteFirstStartValues();

  // Loading the language, the skin and the first recording takes a moment.
  m_savedCursor.ShowWait();
  LoadLanguage(instance, m_keyName, kLanguageModule);
  RemoveLeftoverFiles();
  BOOL started = InitLibraries() && StartMainWindow(commandLine);
  // Let go once the window was made (MainWindowCreated), or here when it
  // could not be.
  m_singleInstance.Release();
  started = started && InitButtons();
  const int result = started ? 0 : -1;
  if (started) {
    m_savedCursor.Restore();
    MessageLoop();
  }
  Shutdown(!started);
  FreeLanguage();
  DestroyAllocator();
  SetConsoleCtrlHandler(&Application::OnEndRequest, FALSE);
  if (m_powerOffAfterExit)
    PowerOff();
  return result;
}
