// The program's one top-level window: a frame window whose client area is
// the skin of the screen and whose soft-key bar is the main menu. It turns
// the skin's element events, the hardware keys, the engine's events and
// forwarded command lines into calls of the transport controller and
// updates of its parts. UI thread only; the engine's callbacks only post
// (the recorder's open event is also sent) to the window.
#pragma once

#include "app/bookmarks/BookmarkCommands.h"
#include "app/bookmarks/BookmarkView.h"
#include "app/transport/CommandLine.h"
#include "app/transport/CommandTarget.h"
#include "app/files/FilesView.h"
#include "app/window/LevelFeeder.h"
#include "app/window/LevelTimer.h"
#include "app/window/PositionSlider.h"
#include "app/files/ProgramFilesHost.h"
#include "app/transport/RecordingRecovery.h"
#include "app/transport/SingleInstance.h"
#include "app/window/StatusLine.h"
#include "app/window/TimeDisplay.h"
#include "app/window/TransportButtons.h"
#include "foundation/FrameWindow.h"
#include "skin/SkinListener.h"

#include <atomic>

class ButtonElement;
class Recorder;
class SkinContainer;
class SkinContext;
class SkinFrameList;
class SkinInfoReader;
class SliderElement;
struct RecordRequest;

// Window messages of the engine's events: base + event code.
constexpr UINT kPlayerEventMessage = WM_USER + 500;
constexpr UINT kRecorderEventMessage = WM_USER + 540;
constexpr UINT kRecorderOpeningMessage = WM_USER + 561;
constexpr UINT kMonitorEventMessage = WM_USER + 580;

// WM_SETTINGCHANGE's wParam when the screen has turned.
constexpr WPARAM kScreenTurned = 0x3002;

constexpr UINT kMainMenuBar = 1025;
constexpr UINT kCmdSoftStop = 1027;
// Starts the outside updater; no menu or key row sends it.
constexpr UINT kCmdUpdate = 13001;
constexpr UINT kCmdSoftRecord = 13015;
constexpr UINT kCmdSettings = 13019;
constexpr UINT kCmdAssociations = 13021;
constexpr UINT kCmdAbout = 13023;
constexpr UINT kCmdFilters = 13024;
constexpr UINT kCmdEqualizer = 13025;
constexpr UINT kCmdAutoPlayNext = 13026;
constexpr UINT kCmdExit = 13027;
constexpr UINT kCmdNoiseFilter = 13167;
constexpr UINT kCmdGainControl = 13168;
constexpr UINT kCmdVas = 13169;
constexpr UINT kCmdEqualizerOnOff = 13170;
constexpr UINT kCmdScheduler = 13189;
constexpr UINT kCmdSleepOff = 13190;
constexpr UINT kCmdSleep120 = 13194;

constexpr UINT_PTR kStartupPriorityTimerId = 1213;
constexpr UINT_PTR kSleepTimerId = 1228;

class MainWindow : public FrameWindow,
                   public SkinListener,
                   public TransportActions,
                   public CommandTarget,
                   private BookmarkView {
 public:
  MainWindow();
  ~MainWindow() override;

  // Creates the hidden window (skin, parts, soft keys), runs the command
  // line and shows the window unless it asked to stay in the background;
  // FALSE when the window or its skin cannot be made.
  BOOL Start(HINSTANCE instance, const WCHAR* className, const WCHAR* title, const WCHAR* keyPath,
             const WCHAR* commandLine);

  // Destroys the window, its parts and the skin; the class is unregistered.
  void Destroy();

  // CommandTarget. Record with request; a zero request prepares a
  // recording by the settings.
  void Record(const RecordRequest& request) override;
  void StartPlaying(const PlayRequest& request) override;
  void ToggleRecordPause() override;
  void Stop() override;
  void Exit() override;
  BOOL GetScheduledTask(const WCHAR* name, ScheduledTask** task) override;
  BOOL CallsStayInBackground() override;
  void Refuse(UINT messageId) override;

  void SetVolumeFromSlider(DWORD volume);
  // From the recorder's worker: the recorder's open event, sent.
  void SendRecorderOpening(Recorder* recorder, BOOL result);

  // TransportActions.
  void OnRecord() override;
  void OnPlay() override;
  void OnStop() override;
  void Rewind(BOOL on) override;
  void FastForward(BOOL on) override;
  void StepFile(int step) override;
  DWORD GetVolume() override;
  void SetVolume(DWORD volume) override;

  // SkinListener.
  int OnElementEvent(SkinElement* sender, int code, int value, int extra) override;

  // Window.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  int OnCreate(CREATESTRUCTW* create) override;
  // 0x3002: the screen turned; the skin for its new size takes over.
  LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam) override;

  SkinContainer* MainFrame() const { return m_mainFrame; }
  FilesView& Files() { return m_filesView; }
  UINT SoftKeyCommand() const { return m_softKeyCommand; }
  UINT SleepMinutes() const { return m_sleepMinutes; }

 private:
  BOOL CreateSkinContextFor(const WCHAR* keyPath);
  BOOL LoadSkin();
  void ReloadSkin();
  void BindElements();
  void BindFileElements();
  void RegisterEngineCallbacks();
  void OnPlayerEvent(int code, BOOL ok, LPARAM argument);
  void OnRecorderEvent(int code, BOOL ok);
  void OnMonitorEvent(int code, BOOL ok);
  void OnRecorderOpened(BOOL ok);
  void OnRecorderStarted(BOOL ok);
  void OnRecorderPaused(BOOL ok);
  void OnRecorderClosed(BOOL ok);
  void OnPlayerOpened(BOOL ok);
  void OnPlayerPlaying(BOOL ok);
  void OnPlayerPaused(BOOL ok);
  void OnPlayerStopped(BOOL ok, BOOL endReached);
  void OnPlayerClosed(BOOL ok);
  void OnActivate(BOOL active);
  void OnClose();
  void OnCopyData(const COPYDATASTRUCT* data);
  void RunForwarded(const WCHAR* commandLine);
  // While held (the start, a box of it), command lines handed over are kept
  // and run once the last hold ends; a full store runs them at once.
  void HoldForwarded();
  void RunHeldForwarded();
  void OnTimer(UINT_PTR id);
  void OnLevelTick();
  void CheckCpuLoad();
  void SetupTimesForRecording();
  void SetupTimesForPlaying();
  void LoadMarks();
  void StartLevelDisplay();
  void StopLevelDisplay();
  void ToggleSetting(const WCHAR* name, UINT labelId);
  // Runs the settings dialog; after its Done saves the settings and makes
  // the recorder, the call service and the hardware keys follow them.
  void OpenSettings();
  void RunUpdater();
  // Shows "<label>: On/Off" on the status line.
  void ShowSwitchMessage(UINT labelId, BOOL on);
  void SetSleepTimer(UINT minutes);
  void ToggleEqualizer();
  void UpdateMenu(HMENU menu) override;
  void ShowError();
  HWND BoxOwner() const;
  // Tells once how many recordings a crash or a pulled card had left hidden.
  void ShowRecovered(int count);
  BOOL IsPlayerRunning(BOOL openCounts);

  ButtonElement* FindButton(const char* name);
  void SetButtonState(ButtonElement* button, int state);
  void EnableElement(SkinElement* element, BOOL enable);
  void EnableTransport(BOOL rec, BOOL play, BOOL stop);
  void KeepTransportUsable();
  void SetSoftKey(UINT command, BOOL enable);
  void ShowVolume();

  // BookmarkView.
  HWND DialogParent() override { return Handle(); }
  void ShowStatus(const WCHAR* text) override;
  void AddMark(DWORD second, DWORD tag) override;
  void ShowMarks(BOOL show) override;
  void ReloadMarks() override;
  void ShowPlayPosition(DWORD second) override;
  const WCHAR* CurrentFileName() const;

  HINSTANCE m_instance = nullptr;
  WCHAR m_title[64] = {};
  SkinContext* m_skinContext = nullptr;
  SkinInfoReader* m_infoReader = nullptr;
  SkinFrameList* m_frames = nullptr;
  SkinContainer* m_mainFrame = nullptr;
  BOOL m_reloadAfterPopup = FALSE;  // the screen turned while the files popup showed a frame
  ButtonElement* m_recButton = nullptr;
  ButtonElement* m_playButton = nullptr;
  ButtonElement* m_stopButton = nullptr;
  ButtonElement* m_prevButton = nullptr;
  ButtonElement* m_nextButton = nullptr;
  ButtonElement* m_volUpButton = nullptr;
  ButtonElement* m_volDownButton = nullptr;
  SliderElement* m_volumeSlider = nullptr;
  SkinElement* m_trackSlider = nullptr;
  LevelFeeder m_levelFeeder;
  StatusLine* m_statusLine = nullptr;
  LevelTimer* m_levelTimer = nullptr;
  TimeDisplay m_timeDisplay;
  PositionSlider* m_positionSlider = nullptr;
  TransportButtons* m_transportButtons = nullptr;
  BookmarkCommands m_bookmarks;
  ProgramFilesHost m_filesHost{&m_hwnd};
  FilesView m_filesView{&m_filesHost};
  UINT m_softKeyCommand = kCmdSoftRecord;
  DWORD m_cpuCheckTick = 0;
  UINT m_sleepMinutes = 0;
  CommandLine m_commandLine{this};
  RecordingRecovery m_recovery;
  static constexpr int kHeldCommandLines = 8;
  // Read only below m_heldCount. Not cleared by the constructor: the one
  // window lies in zeroed memory, and 16 KB written at every start (one
  // that only hands its command line over among them) is four pages more.
  WCHAR m_heldLines[kHeldCommandLines][kMaxCommandLineChars];
  int m_heldCount = 0;
  int m_forwardHolds = 0;
  std::atomic<bool> m_closing{false};
  std::atomic<LPARAM> m_openingNumber{0};
  LPARAM m_openingHandled = 0;
};

extern MainWindow TheMainWindow;
