/*
 * Runs the main window: it builds the skin, binds its elements to the window's parts and turns
 * clicks, keys, menu commands and forwarded command lines into transport calls. Engine callbacks
 * queue their results as messages, and WindowProc passes these to handlers that bring buttons,
 * soft key, title and times in line with what happened. A command may therefore set the buttons in
 * advance, and the later event confirms or corrects them. Start makes the skin context before the
 * window, because OnCreate loads the skin from it.
 */
#include "app/window/MainWindow.h"

#include "app/window/AboutDialog.h"
#include "app/settings/AppServices.h"
#include "app/settings/AssociationsDialog.h"
#include "app/bookmarks/BookmarkOptionsDialog.h"
#include "app/bookmarks/BookmarkStore.h"
#include "app/window/EqualizerAccess.h"
#include "app/files/FileDirElement.h"
#include "app/files/FileListElement.h"
#include "app/settings/FiltersDialog.h"
#include "app/settings/RecordingPath.h"
#include "app/settings/ServiceInstaller.h"
#include "app/settings/SettingsDialog.h"
#include "app/settings/SettingsStore.h"
#include "app/transport/SingleInstance.h"
#include "app/transport/TransportController.h"
#include "audio/codecs/Decoder.h"
#include "audio/codecs/Encoder.h"
#include "audio/codecs/MediaInfo.h"
#include "audio/engine/AudioEngine.h"
#include "audio/filters/AudioFilter.h"
#include "audio/filters/VolumeFilter.h"
#include "audio/player/Player.h"
#include "audio/recorder/Recorder.h"
#include "foundation/ErrorStack.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/HwKeyManagerBase.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SwitchText.h"
#include "resources/resource.h"
#include "scheduler/ScheduleManager.h"
#include "skin/ButtonElement.h"
#include "skin/LevelElement.h"
#include "skin/SkinBuilder.h"
#include "skin/SkinContainer.h"
#include "skin/SkinContext.h"
#include "skin/SkinElementRegistry.h"
#include "skin/SkinFrameList.h"
#include "skin/SkinInfo.h"
#include "skin/SkinInfoReader.h"
#include "skin/SkinSetManager.h"
#include "skin/SliderElement.h"
#include "skin/TextElement.h"
#include "skin/TimeElement.h"

#include <commctrl.h>
#include <win/changenotify.h>

#include <cstring>
#include <new>

MainWindow TheMainWindow;

namespace {

constexpr int kWindowTitleNumber = 4;
constexpr UINT kStartupPriorityMs = 2000;
constexpr DWORD kCpuCheckMs = 1001;
constexpr WORD kCpuOverloaded = 100;
// Sliders and buttons use separate codes, and OnElementEvent looks at the sender before it looks
// at the code.
constexpr int kSliderReleased = 20;
constexpr int kSliderMoved = 21;
constexpr int kElementPressed = 1;
constexpr int kElementClicked = 0;
constexpr int kElementReleasedOutside = 2;
constexpr UINT kOpeningWaitMs = 100;

// Posting lets the engine go on without waiting for the window. The event code is added to the
// message number, and WindowProc subtracts it again.
int PostPlayerEvent(Player*, int code, int result, int argument, void* user) {
  PostMessageW(static_cast<HWND>(user), kPlayerEventMessage + code, result, argument);
  return 0;
}

LRESULT PostRecorderEvent(Recorder* recorder, UINT code, BOOL result, LPARAM argument, void* user) {
  MainWindow* window = static_cast<MainWindow*>(user);
  // An opening reaches the window twice: sent first, so that the recording chain is built while
  // the worker waits, and posted afterwards like the other events, so that OnRecorderOpened
  // updates the display.
  if (code == kRecorderEventOpen)
    window->SendRecorderOpening(recorder, result);
  PostMessageW(window->Handle(), kRecorderEventMessage + code, result, argument);
  return 0;
}

LRESULT PostMonitorEvent(Recorder*, UINT code, BOOL result, LPARAM argument, void* user) {
  PostMessageW(static_cast<HWND>(user), kMonitorEventMessage + code, result, argument);
  return 0;
}

// Passed to m_bookmarks as a function, so that the store is looked up when it is needed and not
// when the global window object is constructed.
BookmarkStore* ApplicationBookmarks() {
  return TheAppServices.GetBookmarkStore();
}

}  // namespace

MainWindow::MainWindow()
    : m_bookmarks(this, &TheAudioEngine, &TheTransportController, &TheRecordingPath, &ApplicationBookmarks,
                  RunBookmarkOptionsDialog) {}

MainWindow::~MainWindow() { Destroy(); }

// The parts, then the skin they point into (with its frame windows), then
// the window.
void MainWindow::Destroy() {
  // The callbacks carry the window handle or this object as their user value, so they are taken
  // back before either of them goes.
  if (Handle()) {
    TheAudioEngine.SetPlayerCallback(nullptr, nullptr);
    TheAudioEngine.SetRecorderCallback(nullptr, nullptr);
    TheAudioEngine.SetMonitorCallback(nullptr, nullptr);
  }
  // The recording path holds a pointer to m_filesView since OnCreate.
  TheRecordingPath.SetListedFiles(nullptr);
  m_filesView.StopWatching();
  m_filesView.Bind(nullptr, nullptr);
  m_filesView.SetFilesFrame(nullptr);
  delete m_transportButtons;
  m_transportButtons = nullptr;
  delete m_positionSlider;
  m_positionSlider = nullptr;
  delete m_levelTimer;
  m_levelTimer = nullptr;
  delete m_statusLine;
  m_statusLine = nullptr;
  m_frames = nullptr;  // held by the builder, freed with the context
  m_mainFrame = nullptr;
  if (m_skinContext)
    m_skinContext->Release();
  m_skinContext = nullptr;
  // Freed after the context, whose set manager was given this reader in LoadSkin.
  delete m_infoReader;
  m_infoReader = nullptr;
  m_menuBar.Destroy();
  if (Handle())
    DestroyWindow(Handle());
  // A window class can be unregistered only once its last window is gone. Clearing the atom, like
  // the null pointers above, lets the destructor call Destroy again after an earlier call.
  if (m_classAtom)
    UnregisterClassW(m_className, m_instance);
  m_classAtom = 0;
}

BOOL MainWindow::Start(HINSTANCE instance, const WCHAR* className, const WCHAR* title, const WCHAR* keyPath,
                       const WCHAR* commandLine) {
  m_instance = instance;
  // Must be ready before Create, since OnCreate puts m_title on the window. A title "Name" becomes
  // "Name 4".
  swprintf(m_title, sizeof m_title / sizeof m_title[0], u"%s %d", title ? title : u"", kWindowTitleNumber);
  if (!CreateSkinContextFor(keyPath))
    return FALSE;
  if (!Create(instance, className, 0, 0, TRUE))
    return FALSE;
  // A box of the start waits for its user; later starts hand over
  // meanwhile, and what they hand over waits for the start to finish.
  HoldForwarded();
  TheAppServices.MainWindowCreated(Handle());
  // Before anything is recorded, so that no recording of this run is taken
  // for one left behind; the user hears of it once the window is up.
  m_recovery.Start(Handle());
  if (commandLine && commandLine[0]) {
    m_commandLine.Execute(commandLine);
  } else {
    // Without a command line the start runs at raised priority. The startup timer set in OnCreate
    // puts the thread back to normal after 2000 ms.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  }
  if (!m_commandLine.StaysInBackground()) {
    SetForegroundWindow(Handle());
    // OnActivate makes a window visible that was created hidden, together with its menu bar.
    if (!IsWindowVisible(Handle()))
      OnActivate(TRUE);
  }
  // If the command line has opened nothing, a recorder is prepared with an empty request, so that
  // Record finds one open.
  if (TheAudioEngine.GetMode() == 0) {
    RecordRequest request = {};
    Record(request);
  }
  // Pairs with HoldForwarded above; without it lines that arrive later would go on being held.
  RunHeldForwarded();
  return TRUE;
}

BOOL MainWindow::CreateSkinContextFor(const WCHAR* keyPath) {
  // A second call keeps the existing context.
  if (m_skinContext)
    return TRUE;
  if (CreateSkinContext(&m_skinContext, keyPath ? keyPath : u"") != 1) {
    m_skinContext = nullptr;
    TheErrorStack->Push(__FILE__, __LINE__);
    return FALSE;
  }
  return TRUE;
}

int MainWindow::OnCreate(CREATESTRUCTW* create) {
  TheTransportController.ApplyVolume();
  RegisterEngineCallbacks();
  HWND window = Handle();
  m_statusLine = new (std::nothrow) StatusLine(window);
  m_levelTimer = new (std::nothrow) LevelTimer(window);
  m_positionSlider = new (std::nothrow) PositionSlider(&TheAudioEngine, &TheTransportController);
  m_transportButtons = new (std::nothrow) TransportButtons(this, window);
  // The parts are checked together after the four allocations. Returning -1 makes the creation of
  // the window fail, and Destroy frees whichever parts were made.
  if (!m_statusLine || !m_levelTimer || !m_positionSlider || !m_transportButtons) {
    TheErrorStack->Push(__FILE__, __LINE__);
    return -1;
  }
  if (!LoadSkin())
    return -1;
  // Needs the frames from LoadSkin and the parts allocated above, because it binds the one to the
  // other. The level feeder and volume slider set up below get their elements from here.
  BindElements();
  m_filesView.Attach();
  TheRecordingPath.SetListedFiles(&m_filesView);
  m_levelFeeder.Init();
  if (m_volumeSlider) {
    m_volumeSlider->SelectFill("VolL");
    m_volumeSlider->SetMax(kMaxVolume);
  }
  ShowVolume();
  SetWindowTextW(window, m_title);
  // The menu bar is a window of its own, so it has to be hidden separately when the main window
  // starts hidden. OnActivate shows both later.
  if (m_menuBar.Create(kMainMenuBar, window, FALSE) && create && !(create->style & WS_VISIBLE))
    ShowWindow(m_menuBar.Handle(), SW_HIDE);
  SetTimer(window, kStartupPriorityTimerId, kStartupPriorityMs, nullptr);
  return 0;
}

void MainWindow::RegisterEngineCallbacks() {
  void* window = Handle();
  TheAudioEngine.SetPlayerCallback(&PostPlayerEvent, window);
  // The recorder callback gets the object and not just the handle, because SendRecorderOpening
  // needs the opening number and the closing flag.
  TheAudioEngine.SetRecorderCallback(&PostRecorderEvent, this);
  TheAudioEngine.SetMonitorCallback(&PostMonitorEvent, window);
}

// The open event is sent, so that the recorder's worker waits until the
// recording chain exists. A window that is closing, or that lets this
// recorder go (a stop that came before the opening was taken), may itself
// be waiting for that worker to stop: the send gives up then. A send that
// timed out and is delivered late is recognised by its number and ignored.
void MainWindow::SendRecorderOpening(Recorder* recorder, BOOL result) {
  // Counted once for each opening, not for each try. If the first send times out after 100 ms and
  // a second follows, both carry the same number, and WindowProc acts on whichever it takes first.
  const LPARAM number = ++m_openingNumber;
  DWORD_PTR answer = 0;
  while (!m_closing.load() && !TheAudioEngine.IsBeingLetGo(recorder) && IsWindow(Handle()) &&
         !SendMessageTimeoutW(Handle(), kRecorderOpeningMessage, result, number, SMTO_NORMAL, kOpeningWaitMs,
                              &answer)) {
  }
}

// The skin chosen for the screen, else the best fitting one installed.
BOOL MainWindow::LoadSkin() {
  SkinSetManager* sets = m_skinContext->setManager;
  WCHAR folder[MAX_PATH];
  if (!GetModulePath(folder, u"Skins")) {  // beside the program
    TheErrorStack->Push(__FILE__, __LINE__);
    return FALSE;
  }
  sets->SetSkinsFolder(folder);
  m_infoReader = new (std::nothrow) SkinInfoReader();
  if (!m_infoReader) {
    TheErrorStack->Push(__FILE__, __LINE__);
    return FALSE;
  }
  // The set manager keeps using this reader after the call, so m_infoReader is freed only after
  // the skin context in Destroy.
  sets->SetInfoReader(m_infoReader);
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  WCHAR path[MAX_PATH];
  if (!sets->GetSkinPathForScreen(width, height, path)) {
    TheErrorStack->Push(__FILE__, __LINE__);
    return FALSE;
  }
  // The element kinds must be known to the registry before Build creates elements from a skin.
  if (!m_skinContext->registry->RegisterBuiltins() || !FilesView::RegisterElementKinds(m_skinContext->registry)) {
    TheErrorStack->Push(__FILE__, __LINE__);
    return FALSE;
  }
  m_frames = m_skinContext->builder->Build(path, Handle(), this, nullptr);
  int best = -1;
  SkinInfo* info = nullptr;
  // Tried only when the skin chosen for the screen did not build. FindBest gives an index, which
  // Get turns into the skin's path.
  if (!m_frames && sets->FindBest(width, height, &best) && sets->Get(best, &info) && info)
    m_frames = m_skinContext->builder->Build(info->path, Handle(), this, nullptr);
  // A skin without a first frame is refused, since the code below here uses m_mainFrame without
  // testing it.
  if (!m_frames || !m_frames->Get(0, &m_mainFrame) || !m_mainFrame) {
    TheErrorStack->Push(__FILE__, __LINE__);
    return FALSE;
  }
  // The default skins of other sizes stay after a first run: a device root
  // here is started on whatever screen VOCEL_SCREEN names, and a later start
  // on another size must find its own skin (SkinSetManager's
  // RemoveUnneededDefaults is for a device whose screen never changes).
  return TRUE;
}

// Built over the old skin, whose elements hand their state to the new ones
// of the same name; the old skin stays when the new one cannot be built.
void MainWindow::ReloadSkin() {
  if (!m_skinContext || !m_frames)
    return;
  // The files popup holds a frame of this skin: the new one is built once
  // the popup has given it back.
  if (m_filesView.Popup()) {
    // Remembered for OnCommand, which calls ReloadSkin again once a files command has closed the
    // popup.
    m_reloadAfterPopup = TRUE;
    return;
  }
  m_reloadAfterPopup = FALSE;
  WCHAR path[MAX_PATH];
  if (!m_skinContext->setManager->GetSkinPathForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                                       path))
    return;
  // The old frames are passed along and must still exist during the build.
  SkinFrameList* frames = m_skinContext->builder->Build(path, Handle(), this, m_frames);
  SkinContainer* mainFrame = nullptr;
  if (!frames || !frames->Get(0, &mainFrame) || !mainFrame) {
    // Frames that were built but have no main frame are given back; the members have not been
    // touched yet, so the old skin goes on working.
    if (frames)
      m_skinContext->builder->Release(frames);
    return;
  }
  m_skinContext->builder->Release(m_frames);
  m_frames = frames;
  m_mainFrame = mainFrame;
  // Comes right after the old frames are released, because the element pointers kept by the window
  // and its parts lead into the old skin until they are bound again.
  BindElements();
  // An inactive window keeps the timer off; OnActivate turns it on when the window comes to the
  // front.
  if (GetActiveWindow() == Handle())
    m_mainFrame->EnableSharedTimer(true);
}

LRESULT MainWindow::OnSettingChange(WPARAM wParam, LPARAM) {
  // Other setting changes are ignored here, and WindowProc still passes the message to the base
  // class.
  if (wParam == kScreenTurned)
    ReloadSkin();
  return 0;
}

// A skin need not have each button, so the pointer kept may be null and is tested wherever it is
// used.
ButtonElement* MainWindow::FindButton(const char* name) {
  return static_cast<ButtonElement*>(m_mainFrame->FindByName(name));
}

// A frame holding "Files" keeps the file list and its label (single-file
// mode); otherwise the main frame holds them.
void MainWindow::BindFileElements() {
  SkinContainer* filesFrame = nullptr;
  // The search ends at the first frame that holds "Files".
  for (int i = 0; m_frames && i < m_frames->Count() && !filesFrame; ++i) {
    SkinContainer* frame = nullptr;
    if (m_frames->Get(i, &frame) && frame && frame->FindByName("Files"))
      filesFrame = frame;
  }
  m_filesView.SetFilesFrame(filesFrame);
  SkinContainer* holder = filesFrame ? filesFrame : m_mainFrame;
  SkinElement* list = holder->FindByName("FileList");
  SkinElement* label = holder->FindByName("FileDir");
  // The kind is checked before the cast: an element of the right name but another kind is bound as
  // null, so the view works without it.
  m_filesView.Bind(list && list->Kind() == GetFileListElementType() ? static_cast<FileListElement*>(list) : nullptr,
                   label && label->Kind() == GetFileDirElementType() ? static_cast<FileDirElement*>(label) : nullptr);
}

// Called after the first load and after each reload, so that no pointer into an earlier skin stays
// behind. The positions in the buttons array let TransportButtons tell which command a button
// stands for.
void MainWindow::BindElements() {
  BindFileElements();
  m_recButton = FindButton("Rec");
  m_playButton = FindButton("Play");
  m_stopButton = FindButton("Stop");
  m_prevButton = FindButton("Prev");
  m_nextButton = FindButton("Next");
  m_volUpButton = FindButton("VolUp");
  m_volDownButton = FindButton("VolDown");
  m_levelFeeder.Bind(static_cast<LevelElement*>(m_mainFrame->FindByName("VolLevel")));
  m_volumeSlider = static_cast<SliderElement*>(m_mainFrame->FindByName("Volume"));
  m_trackSlider = m_mainFrame->FindByName("Track");
  m_positionSlider->Bind(static_cast<SliderElement*>(m_trackSlider));
  m_timeDisplay.Bind(static_cast<TimeElement*>(m_mainFrame->FindByName("Time")));
  m_statusLine->Bind(static_cast<TextElement*>(m_mainFrame->FindByName("Title")),
                     static_cast<TextElement*>(m_mainFrame->FindByName("Info")));
  ButtonElement* const buttons[kTransportCommandCount] = {m_recButton,  m_playButton,  m_stopButton,   m_prevButton,
                                                          m_nextButton, m_volUpButton, m_volDownButton};
  m_transportButtons->Bind(buttons);
  // The listener is what brings an element's events to OnElementEvent. Elements of a newly built
  // skin need it set again.
  for (ButtonElement* button : buttons) {
    if (button)
      button->SetListener(this);
  }
  if (m_volumeSlider)
    m_volumeSlider->SetListener(this);
  if (m_trackSlider)
    m_trackSlider->SetListener(this);
}

// --- Skin and soft keys --------------------------------------------------------

void MainWindow::SetButtonState(ButtonElement* button, int state) {
  if (button)
    button->SetState(state);
}

void MainWindow::EnableElement(SkinElement* element, BOOL enable) {
  if (element)
    element->Enable(enable != 0);
}

void MainWindow::EnableTransport(BOOL rec, BOOL play, BOOL stop) {
  EnableElement(m_recButton, rec);
  EnableElement(m_playButton, play);
  EnableElement(m_stopButton, stop);
}

// The left soft key: Record while nothing records, Stop while recording.
void MainWindow::SetSoftKey(UINT command, BOOL enable) {
  HWND bar = m_menuBar.Handle();
  // Text and command are changed only when they differ from the current ones. A call that merely
  // enables or disables the key goes straight to the last step.
  if (bar && command != m_softKeyCommand) {
    WCHAR text[kSharedTextBufferChars];
    LoadResString(command == kCmdSoftStop ? IDS_SOFTKEY_STOP : IDS_SOFTKEY_RECORD, text, kSharedTextBufferChars);
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_COMMAND | TBIF_TEXT;
    info.idCommand = static_cast<int>(command);
    info.pszText = text;
    // The toolbar finds the button by the command it has now, so m_softKeyCommand changes only
    // after the toolbar has accepted the new one. If that fails, the next call still addresses the
    // button by its valid number.
    if (SendMessageW(bar, TB_SETBUTTONINFOW, m_softKeyCommand, reinterpret_cast<LPARAM>(&info)))
      m_softKeyCommand = command;
  }
  if (bar)
    SendMessageW(bar, TB_ENABLEBUTTON, m_softKeyCommand, MAKELONG(enable ? TRUE : FALSE, 0));
}

void MainWindow::ShowVolume() {
  if (m_volumeSlider)
    m_volumeSlider->SetValue(TheAudioEngine.GetVolume());
}

void MainWindow::ShowError() { TheErrorStack->Show(BoxOwner()); }

// A box goes above whatever the user has open over the window: one owned by
// the window itself gives the keys back to it once answered, and under an
// open dialog the dialog's soft keys would then act on the window unseen.
HWND MainWindow::BoxOwner() const { return GetLastActivePopup(Handle()); }

const WCHAR* MainWindow::CurrentFileName() const { return TheRecordingPath.GetFileName(); }

// --- Transport -------------------------------------------------------------------

void MainWindow::OnRecord() {
  SetButtonState(m_recButton, 1);
  EnableElement(m_playButton, TRUE);
  EnableElement(m_stopButton, TRUE);
  SetSoftKey(kCmdSoftStop, TRUE);
  if (TheTransportController.ToggleRecordPause())
    return;
  ShowError();
  KeepTransportUsable();
}

// A recording that could not be prepared (its encoder is not installed)
// leaves nothing open; the transport stays usable all the same: Record
// tries again, Play plays the file picked in the list.
void MainWindow::KeepTransportUsable() {
  SetButtonState(m_recButton, 0);
  EnableTransport(TRUE, TRUE, FALSE);
  SetSoftKey(kCmdSoftRecord, TRUE);
}

// The button shows playing before the result is known. If neither the open file nor the list's
// selection can be played, the error is shown and Play and Stop are disabled.
void MainWindow::OnPlay() {
  SetButtonState(m_playButton, 1);
  EnableElement(m_playButton, TRUE);
  EnableElement(m_stopButton, TRUE);
  if (TheTransportController.TogglePlayPause())
    return;
  // With nothing open, Play plays the list's selected file.
  if (TheAudioEngine.GetMode() == kEngineIdle && m_filesView.PlaySelected())
    return;
  ShowError();
  SetButtonState(m_playButton, 0);
  EnableElement(m_playButton, FALSE);
  EnableElement(m_stopButton, FALSE);
}

void MainWindow::OnStop() {
  if (!TheTransportController.Stop())
    ShowError();
}

void MainWindow::Rewind(BOOL on) { TheTransportController.Rewind(on); }

void MainWindow::FastForward(BOOL on) { TheTransportController.FastForward(on); }

// A negative step goes back; any other value, zero included, goes forward.
void MainWindow::StepFile(int step) {
  if (step < 0)
    m_filesView.PlayPrevious();
  else
    m_filesView.PlayNext();
}

DWORD MainWindow::GetVolume() { return TheAudioEngine.GetVolume(); }

// Adds ShowVolume to what a drag does, because here the volume did not come from the slider and
// the slider has to be moved to it.
void MainWindow::SetVolume(DWORD volume) {
  SetVolumeFromSlider(volume);
  ShowVolume();
}

// Does not set the slider, which is already where the user dragged it. A value above kMaxVolume is
// cut to it before it is shown and passed on, so text and engine agree.
void MainWindow::SetVolumeFromSlider(DWORD volume) {
  if (volume > kMaxVolume)
    volume = kMaxVolume;
  WCHAR text[kSharedTextBufferChars + 16];
  FormatVolumeText(volume, text, sizeof text / sizeof text[0]);
  m_statusLine->ShowMessage(text, TRUE);
  TheAudioEngine.SetVolume(volume);
}

void MainWindow::Record(const RecordRequest& request) {
  if (TheTransportController.StartRecording(request)) {
    // The accepted request only starts the opening. Play and Stop stay disabled until a later step
    // enables them, and OnRecorderOpened takes over when the result comes.
    EnableTransport(TRUE, FALSE, FALSE);
    SetButtonState(m_recButton, 0);
    SetButtonState(m_playButton, 0);
    SetSoftKey(kCmdSoftRecord, TRUE);
    m_statusLine->SetTitle(CurrentFileName());
    return;
  }
  ShowError();
  KeepTransportUsable();
}

void MainWindow::StartPlaying(const PlayRequest& request) {
  if (!TheTransportController.StartPlaying(request))
    ShowError();
}

void MainWindow::ToggleRecordPause() { OnRecord(); }

void MainWindow::Stop() { OnStop(); }

// After the command that asked for it, as the menu's Exit does.
void MainWindow::Exit() { PostMessageW(Handle(), WM_CLOSE, 0, 0); }

// A schedule that could not be read, or only in part, is told here: a run
// that a notification started has no other place to say it.
BOOL MainWindow::GetScheduledTask(const WCHAR* name, ScheduledTask** task) {
  ScheduleManager* scheduler = TheAppServices.GetScheduler();
  if (!scheduler)
    return FALSE;
  // Cleared first, so that an error found afterwards belongs to this lookup. Because the error is
  // tested apart from the result, a task can be returned and a partly unreadable schedule still be
  // reported.
  TheErrorStack->Clear();
  const BOOL found = scheduler->GetEventAction(name, task);
  if (TheErrorStack->GetLastCode() != 0)
    ShowError();
  return found;
}

BOOL MainWindow::CallsStayInBackground() { return TheSettings.GetDword(kSettingPhoneBackground) != 0; }

void MainWindow::Refuse(UINT messageId) {
  // The message is pushed onto the error stack first because ShowError displays what that stack
  // holds.
  TheErrorStack->PushCode(__FILE__, __LINE__, messageId);
  ShowError();
}

// Sorts by sender: the volume slider, the track slider, then the transport buttons. An element
// that is none of these has no command and is ignored.
int MainWindow::OnElementEvent(SkinElement* sender, int code, int value, int) {
  if (sender == m_volumeSlider) {
    // The position is in the low 16 bits of the value, so a value of 0x10005 sets 5.
    if (code == kSliderMoved)
      SetVolumeFromSlider(static_cast<DWORD>(value) & 0xFFFF);
    return 0;
  }
  if (sender == m_trackSlider) {
    // While dragging, only the time shown follows the slider; its release is passed on separately
    // as the end of the drag.
    if (code == kSliderMoved)
      m_timeDisplay.Show(m_positionSlider->OnDragMove(static_cast<DWORD>(value)));
    else if (code == kSliderReleased)
      m_positionSlider->OnDragEnd(static_cast<DWORD>(value));
    return 0;
  }
  const UINT command = m_transportButtons->CommandOf(sender);
  if (!command)
    return 0;
  if (code == kElementPressed)
    m_transportButtons->Press(command, FALSE);
  else if (code == kElementClicked)
    m_transportButtons->Release(command, FALSE);
  else if (code == kElementReleasedOutside)
    m_transportButtons->Cancel(command);
  return 0;
}

// --- Engine events -----------------------------------------------------------------

void MainWindow::StartLevelDisplay() {
  // Without a meter the interval stays 0, which LevelTimer replaces by its default of 80 ms. The
  // timer is needed even then, as it also drives position and time.
  UINT interval = 0;
  if (AudioFilter* meter = TheTransportController.GetVolumeFilter()) {
    interval = static_cast<UINT>(meter->Control(kVolumeInterval, 0, 0));
    meter->Release();
  }
  m_levelTimer->Start(interval);
}

// Stopping the timer alone would leave the last level standing; the feeder sets the element to 0
// and drops the levels not shown yet.
void MainWindow::StopLevelDisplay() {
  m_levelTimer->Stop();
  m_levelFeeder.Stop();
}

void MainWindow::SetupTimesForRecording() {
  // The length is the longest recording that the encoder's format and the free space allow. It
  // stays 0 when there is no recorder or no encoder.
  DWORD lengthMs = 0;
  if (Recorder* recorder = TheAudioEngine.GetRecorder()) {
    Encoder* encoder = nullptr;
    if (recorder->GetEncoder(&encoder) && encoder) {
      lengthMs = TransportController::GetMaxRecordMs(encoder, GetFreeSpace(TheRecordingPath.GetPath(), nullptr));
      encoder->Release();
    }
    recorder->Release();
  }
  m_timeDisplay.SetupForRecording(lengthMs);
  // Takes the length back from the time display, so that slider and time work with the same one.
  m_positionSlider->SetupForRecording(static_cast<DWORD>(m_timeDisplay.LengthMs()));
}

void MainWindow::SetupTimesForPlaying() {
  // Stays 0 without a player, decoder or media information, as after an opening that failed.
  DWORD durationMs = 0;
  if (Player* player = TheAudioEngine.GetPlayer()) {
    player->GetState(FALSE);
    Decoder* decoder = nullptr;
    MediaInfo* info = nullptr;
    if (player->GetDecoder(&decoder) && decoder) {
      decoder->GetInfo(&info);
      if (info)
        durationMs = info->durationMs;
    }
    player->Release();
  }
  const DWORD position = TheAudioEngine.GetPosition();
  m_timeDisplay.SetupForPlaying(durationMs, position);
  const BOOL showMarks = TheSettings.GetDword(kSettingBMShow) != 0;
  m_positionSlider->SetupForPlaying(durationMs, position, showMarks);
  if (showMarks)
    LoadMarks();
}

// The open file's marks from the stored bookmarks, once per opening.
void MainWindow::LoadMarks() {
  BookmarkStore* store = TheAppServices.GetBookmarkStore();
  m_positionSlider->LoadMarks(store ? store->GetCollection() : nullptr, TheRecordingPath.GetPath());
}

void MainWindow::OnRecorderOpened(BOOL ok) {
  // Read before other calls can change it, so the tests below judge the action that was pending
  // when the event arrived. The other event handlers do the same.
  const PendingAction pending = TheTransportController.GetPendingAction();
  // Told before any box: the title must not name, under the box, a
  // recording that could not be prepared.
  m_statusLine->OnRecorderOpened(ok, pending == PendingAction::RecordOpen || pending == PendingAction::None,
                                 CurrentFileName());
  if (ok) {
    SetupTimesForRecording();
  } else {
    ShowError();
    KeepTransportUsable();
  }
  m_filesView.OnRecorderOpened(ok);
  // Cleared only if this event completes the pending action. An action that needs further steps
  // stays pending for the events still to come.
  if (pending == PendingAction::RecordOpen)
    TheTransportController.ClearPendingAction();
  if (!TheTransportController.OnRecorderOpened(ok))
    ShowError();
  // Makes the first level tick of the new recorder check the load without waiting out the interval
  // of the last check.
  m_cpuCheckTick = 0;
}

void MainWindow::OnRecorderStarted(BOOL ok) {
  const PendingAction pending = TheTransportController.GetPendingAction();
  TheTransportController.OnRecorderStarted(ok);
  if (ok) {
    SetButtonState(m_recButton, 1);
    EnableElement(m_playButton, TRUE);
    EnableElement(m_stopButton, TRUE);
    SetSoftKey(kCmdSoftStop, TRUE);
    StartLevelDisplay();
  } else {
    SetButtonState(m_recButton, 0);
    SetSoftKey(kCmdSoftRecord, TRUE);
    ShowError();
  }
  // Told in both cases, after the buttons are set, so that the line can show the failure as well.
  m_statusLine->OnRecorderStarted(ok, CurrentFileName());
  if (pending == PendingAction::RecordStart)
    TheTransportController.ClearPendingAction();
}

void MainWindow::OnRecorderPaused(BOOL ok) {
  if (ok) {
    // Paused recording has its own button state, and the soft key offers Record again, which leads
    // to ToggleRecordPause and so goes on with the recording.
    SetButtonState(m_recButton, 2);
    SetSoftKey(kCmdSoftRecord, TRUE);
  } else {
    ShowError();
  }
  m_statusLine->OnRecorderPaused(ok);
}

void MainWindow::OnRecorderClosed(BOOL ok) {
  const PendingAction pending = TheTransportController.GetPendingAction();
  // Both wishes are read before the controller handles the close, since that call may change them.
  const BOOL exitAfter = TheTransportController.GetExitAfter();
  const BOOL powerOffAfter = TheTransportController.GetPowerOffAfter();
  if (!ok)
    ShowError();
  if (!TheTransportController.OnRecorderClosed(ok))
    ShowError();
  StopLevelDisplay();
  SetButtonState(m_recButton, 0);
  SetSoftKey(kCmdSoftRecord, TRUE);
  m_statusLine->OnRecorderClosed(ok);
  m_filesView.OnClosed();
  // Only a close that was itself the goal takes the display back to idle. When the recorder closes
  // as a step towards something else, title, times and buttons are left for the events that
  // follow.
  if (pending == PendingAction::RecordClose) {
    TheTransportController.ClearPendingAction();
    m_positionSlider->SetPosition(0);
    m_statusLine->SetTitle(nullptr);
    EnableElement(m_playButton, FALSE);
    EnableElement(m_stopButton, FALSE);
    m_timeDisplay.SetupForRecording(0);
  }
  // Requested before the window is told to close, and it leads to the exit even if exitAfter is
  // not set.
  if (powerOffAfter)
    TheAppServices.RequestPowerOffAfterExit();
  if (exitAfter || powerOffAfter)
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void MainWindow::OnPlayerOpened(BOOL ok) {
  // Tested before anything else, so that a report of an opening no longer wanted changes neither
  // the buttons nor the pending action.
  if (TheTransportController.IsStaleOpenReport(ok))
    return;
  const PendingAction pending = TheTransportController.GetPendingAction();
  EnableElement(m_playButton, ok);
  EnableElement(m_stopButton, ok);
  if (!ok)
    ShowError();
  if (!TheTransportController.OnPlayerOpened(ok))
    ShowError();
  // With another action pending, such as a start of playback right after the opening, the button
  // keeps its state instead of flickering back to rest.
  if (pending == PendingAction::PlayOpen || pending == PendingAction::None)
    SetButtonState(m_playButton, 0);
  // Runs for a failed opening too, and then sets the times to a duration of 0.
  SetupTimesForPlaying();
  m_statusLine->OnPlayerOpened(ok, CurrentFileName());
  m_filesView.OnPlayerOpened(ok);
  if (pending == PendingAction::PlayOpen)
    TheTransportController.ClearPendingAction();
}

void MainWindow::OnPlayerPlaying(BOOL ok) {
  const PendingAction pending = TheTransportController.GetPendingAction();
  TheTransportController.OnPlayerPlaying(ok);
  if (ok) {
    SetButtonState(m_playButton, 1);
    StartLevelDisplay();
  } else {
    SetButtonState(m_playButton, 0);
    ShowError();
  }
  if (pending == PendingAction::PlayStart)
    TheTransportController.ClearPendingAction();
}

void MainWindow::OnPlayerPaused(BOOL ok) {
  // A failed pause leaves button and level display as they were, since playback has not reported a
  // change.
  if (!ok) {
    ShowError();
    return;
  }
  SetButtonState(m_playButton, 2);
  StopLevelDisplay();
}

void MainWindow::OnPlayerStopped(BOOL ok, BOOL endReached) {
  const PendingAction pending = TheTransportController.GetPendingAction();
  TheTransportController.OnPlayerStopped(ok, endReached);
  StopLevelDisplay();
  // If the stop is a step of another action, the button is left to the event that ends that
  // action.
  if (pending == PendingAction::PlayStop || pending == PendingAction::None)
    SetButtonState(m_playButton, 0);
  // Time and slider go back to the start whether the end was reached or playback was stopped.
  m_timeDisplay.ShowStart();
  m_positionSlider->SetPosition(0);
  if (!ok)
    ShowError();
  if (pending == PendingAction::PlayStop)
    TheTransportController.ClearPendingAction();
}

void MainWindow::OnPlayerClosed(BOOL ok) {
  const PendingAction pending = TheTransportController.GetPendingAction();
  StopLevelDisplay();
  SetButtonState(m_playButton, 0);
  m_statusLine->OnPlayerClosed(ok);
  m_filesView.OnClosed();
  // The marks belong to the file now closed and go even when another file is about to open, which
  // loads its own.
  m_positionSlider->ClearMarks();
  TheTransportController.OnPlayerClosed(ok);
  if (!ok)
    ShowError();
  // As with the recorder, only a close that was the goal empties the title and disables Play and
  // Stop.
  if (pending == PendingAction::PlayClose) {
    TheTransportController.ClearPendingAction();
    m_statusLine->SetTitle(nullptr);
    EnableElement(m_playButton, FALSE);
    EnableElement(m_stopButton, FALSE);
    m_positionSlider->SetPosition(0);
    m_timeDisplay.SetupForPlaying(0, 0);
  }
}

void MainWindow::OnPlayerEvent(int code, BOOL ok, LPARAM argument) {
  switch (code) {
    case kPlayerEventOpen:
      OnPlayerOpened(ok);
      break;
    case kPlayerEventClose:
      OnPlayerClosed(ok);
      break;
    case kPlayerEventPlay:
      OnPlayerPlaying(ok);
      break;
    case kPlayerEventPause:
      OnPlayerPaused(ok);
      break;
    case kPlayerEventStopOrEnd:
      OnPlayerStopped(ok, argument != 0);
      break;
    case kPlayerEventFastForward:
    case kPlayerEventRewind: {
      const BOOL on = argument != 0;
      if (code == kPlayerEventFastForward)
        TheTransportController.OnPlayerFastForward(ok, on);
      else
        TheTransportController.OnPlayerRewind(ok, on);
      if (!ok)
        break;
      // Winding needs the display running even if playback was stopped before. When it ends, the
      // timer goes on only if IsPlayerRunning still finds a reason for it.
      if (on) {
        StartLevelDisplay();
        // Levels fetched before the rewind no longer match the position, so they are dropped.
        if (code == kPlayerEventRewind)
          m_levelFeeder.Stop();
      } else if (!IsPlayerRunning(code == kPlayerEventFastForward)) {
        // Only the timer stops here; the feeder keeps its levels and the element its last value.
        m_levelTimer->Stop();
      }
      break;
    }
    default:
      break;
  }
}

// Whether the player plays (or, with openCounts, is open and stopped).
BOOL MainWindow::IsPlayerRunning(BOOL openCounts) {
  Player* player = TheAudioEngine.GetPlayer();
  if (!player)
    return FALSE;
  // The state combines a mode with flags, so the mode is masked out before it is compared and
  // kPlayerOpen is tested on the whole value.
  const DWORD state = player->GetState(TRUE);
  player->Release();
  const DWORD mode = state & kPlayerModeMask;
  return mode == kPlayerPlaying || (openCounts && (state & kPlayerOpen) && mode == kPlayerStopped);
}

void MainWindow::OnRecorderEvent(int code, BOOL ok) {
  switch (code) {
    case kRecorderEventOpen:
      OnRecorderOpened(ok);
      break;
    case kRecorderEventClose:
      OnRecorderClosed(ok);
      break;
    case kRecorderEventStart:
      OnRecorderStarted(ok);
      break;
    case kRecorderEventPause:
      OnRecorderPaused(ok);
      break;
    default:
      break;
  }
}

// Close (2) and start (3) of the live monitor.
void MainWindow::OnMonitorEvent(int code, BOOL ok) {
  if (!ok)
    return;
  if (code == kRecorderEventClose)
    StopLevelDisplay();
  else if (code == kRecorderEventStart)
    StartLevelDisplay();
}

// --- Window ----------------------------------------------------------------------------

LRESULT MainWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The codes from open to rewind must stay one unbroken range, because the message number is the
  // base plus the code. The recorder's range below works the same way.
  if (message >= kPlayerEventMessage + kPlayerEventOpen && message <= kPlayerEventMessage + kPlayerEventRewind) {
    OnPlayerEvent(static_cast<int>(message - kPlayerEventMessage), static_cast<BOOL>(wParam), lParam);
    return 0;
  }
  if (message >= kRecorderEventMessage + kRecorderEventOpen &&
      message <= kRecorderEventMessage + kRecorderEventPause) {
    OnRecorderEvent(static_cast<int>(message - kRecorderEventMessage), static_cast<BOOL>(wParam));
    return 0;
  }
  switch (message) {
    case kRecorderOpeningMessage:
      // A repeated send carries the number already handled and is only answered. The number is
      // stored before the call, so a repeat that arrives during it is ignored as well.
      if (lParam != m_openingHandled) {
        m_openingHandled = lParam;
        TheTransportController.OnRecorderOpening(static_cast<BOOL>(wParam));
      }
      return 0;
    case kMonitorEventMessage + kRecorderEventClose:
    case kMonitorEventMessage + kRecorderEventStart:
      OnMonitorEvent(static_cast<int>(message - kMonitorEventMessage), static_cast<BOOL>(wParam));
      return 0;
    // An assigned hardware key (lParam: its command). The answer 0 makes the
    // buttons manager post the release as WM_COMMAND, which reaches every
    // other command; the transport keys act here.
    case kHwKeyPressed:
      m_transportButtons->Press(static_cast<UINT>(lParam), TRUE);
      return 0;
    case kHwKeyReleased:
      m_transportButtons->Release(static_cast<UINT>(lParam), TRUE);
      return 0;
    case RecordingRecovery::kRecoveredMessage:
      ShowRecovered(static_cast<int>(wParam));
      return 0;
    case WM_FILECHANGEINFO: {
      FILECHANGENOTIFY* notify = reinterpret_cast<FILECHANGENOTIFY*>(lParam);
      m_filesView.OnShellChange(notify);
      // The receiver of this message owns the notification and has to free it, after the files
      // view has used it.
      if (notify)
        SHChangeNotifyFree(notify);
      return 0;
    }
    case WM_ACTIVATE:
      // The parameter holds the other window of the change. When focus moves to a dialog of this
      // thread it is not null, so the level display and the grabbed keys stay active under the
      // program's own boxes.
      if (lParam == 0)
        OnActivate(LOWORD(wParam) != WA_INACTIVE);
      break;
    case WM_CLOSE:
      OnClose();
      // The message is not passed on, because the default handling would destroy the window at
      // once; OnClose only hides it and ends the loop.
      return 0;
    case WM_COPYDATA:
      OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return TRUE;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_SETTINGCHANGE:
      OnSettingChange(wParam, lParam);
      break;
    case WM_DESTROY:
      TheAppServices.MainWindowClosed();
      break;
    default:
      break;
  }
  return FrameWindow::WindowProc(message, wParam, lParam);
}

void MainWindow::ShowRecovered(int count) {
  WCHAR text[kSharedTextBufferChars];
  if (!FormatRecoveredText(count, text, kSharedTextBufferChars))
    return;
  // The box runs its own message loop, so command lines can arrive while it is open. They are held
  // until the user has answered.
  HoldForwarded();
  MessageBoxW(BoxOwner(), text, TheAppServices.GetTitle(), MB_OK | MB_ICONINFORMATION);
  RunHeldForwarded();
}

void MainWindow::OnActivate(BOOL active) {
  HWND window = Handle();
  HwKeyManagerBase* buttons = TheAppServices.GetButtonManager();
  // The level timer is made after the window and freed before it: an
  // activation change while the window is made or taken down finds none.
  if (!active) {
    if (m_levelTimer)
      m_levelTimer->Suspend();
    // The shell, or the program now in front, gets the buttons back.
    if (buttons)
      buttons->ReleaseAll();
    if (m_mainFrame)
      m_mainFrame->EnableSharedTimer(false);
    return;
  }
  if (!IsWindowVisible(window)) {
    // The whole style is replaced, and the frame is recalculated only because SWP_FRAMECHANGED
    // asks for it; size, place and order stay as they are.
    SetWindowLongW(window, GWL_STYLE, WS_VISIBLE);
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ShowWindow(window, SW_SHOWNORMAL);
    if (m_menuBar.Handle())
      ShowWindow(m_menuBar.Handle(), SW_SHOW);
  }
  if (m_levelTimer)
    m_levelTimer->Resume();
  // The volume may have been changed elsewhere while the window was inactive.
  ShowVolume();
  if (buttons)
    buttons->GrabAssigned();
  if (m_mainFrame)
    m_mainFrame->EnableSharedTimer(true);
}

// The settings are written by the application's shutdown after the loop.
void MainWindow::OnClose() {
  // Set first, so that a worker waiting in SendRecorderOpening gives up its tries while the window
  // shuts down.
  m_closing.store(true);
  ShowWindow(Handle(), SW_HIDE);
  KillTimer(Handle(), kSleepTimerId);
  // Files view and volume hand over their state now, before the loop ends and the settings are
  // written.
  m_filesView.SaveState();
  TheTransportController.StoreVolume();
  PostQuitMessage(0);
}

// Only a whole UTF-16 text is taken; it is copied and terminated before it
// is run, whatever the sender put after it.
void MainWindow::OnCopyData(const COPYDATASTRUCT* data) {
  // An odd byte count cannot be whole 16-bit characters: 7 bytes would be three and a half.
  if (!data || !data->lpData || data->cbData == 0 || (data->cbData & 1) != 0)
    return;
  WCHAR commandLine[kMaxCommandLineChars];
  if (!ReadForwardedCommandLine(data, commandLine, kMaxCommandLineChars))
    return;
  // The sender waits for the answer: it gets it at once, also while the
  // line is held.
  if (m_forwardHolds > 0 && m_heldCount < kHeldCommandLines) {
    wcscpy(m_heldLines[m_heldCount++], commandLine);
    return;
  }
  RunForwarded(commandLine);
}

void MainWindow::RunForwarded(const WCHAR* commandLine) {
  m_commandLine.Execute(commandLine);
  // Asked after Execute, since the line just run decides whether the program stays in the
  // background.
  if (!m_commandLine.StaysInBackground())
    BringForwardWithOpenDialog(Handle());
}

// Holds are counted, so they may overlap: with two active, the end of the first brings the count
// to 1 and still runs nothing. Each call needs its RunHeldForwarded.
void MainWindow::HoldForwarded() { ++m_forwardHolds; }

// The held lines run in the order they came, each as if it came now.
void MainWindow::RunHeldForwarded() {
  if (m_forwardHolds > 0)
    --m_forwardHolds;
  // Both conditions are tested again for each line, because a line that opens a box can start a
  // new hold or add to the queue while it runs.
  while (m_forwardHolds == 0 && m_heldCount > 0) {
    WCHAR commandLine[kMaxCommandLineChars];
    // The line is copied out and removed before it runs, so a nested call neither runs it twice
    // nor overwrites it. With three lines held, the count drops to 2 and those two move one place
    // forward.
    wcscpy(commandLine, m_heldLines[0]);
    --m_heldCount;
    memmove(m_heldLines[0], m_heldLines[1], m_heldCount * sizeof m_heldLines[0]);
    RunForwarded(commandLine);
  }
}

void MainWindow::OnTimer(UINT_PTR id) {
  switch (id) {
    case kLevelTimerId:
      OnLevelTick();
      break;
    case kStartupPriorityTimerId:
      // Window timers repeat until they are killed, and this one is meant to act once.
      KillTimer(Handle(), kStartupPriorityTimerId);
      SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
      break;
    case kStatusTimerId:
      m_statusLine->RestoreTitle();
      break;
    case kHoldTimerId:
      m_transportButtons->OnHoldTimer();
      break;
    case kSleepTimerId:
      KillTimer(Handle(), kSleepTimerId);
      // OnClose hides the window and posts the quit message but does not end the program on the
      // spot, so the power-off can still be requested afterwards.
      SendMessageW(Handle(), WM_CLOSE, 0, 0);
      TheAppServices.RequestPowerOffAfterExit();
      break;
    default:
      break;
  }
}

void MainWindow::OnLevelTick() {
  const DWORD position = TheAudioEngine.GetPosition();
  AudioFilter* meter = TheAudioEngine.GetMonitorLevelMeter();
  // A live monitor's meter is preferred, and the transport's volume filter serves otherwise. Tick
  // releases whichever is passed, so it must not be used after that call.
  if (!meter)
    meter = TheTransportController.GetVolumeFilter();
  m_levelFeeder.Tick(meter);
  m_positionSlider->SetPosition(position);
  m_timeDisplay.Show(position);
  CheckCpuLoad();
}

// At most once a second while a recorder is open.
void MainWindow::CheckCpuLoad() {
  Recorder* recorder = TheAudioEngine.GetRecorder();
  if (!recorder)
    return;
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000300
  // is 1024 ms.
  if (now - m_cpuCheckTick >= kCpuCheckMs) {
    m_cpuCheckTick = now;
    // The load is in the low 16 bits. Exactly 100 percent is not reported, 101 is.
    if ((recorder->GetLoadPercent() & 0xFFFF) > kCpuOverloaded)
      m_statusLine->ShowMessage(IDS_CPU_OVERLOADED, TRUE);
  }
  recorder->Release();
}

// --- Commands and menus ------------------------------------------------------------------

BOOL MainWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The files view is asked first, then the commands listed here, then the bookmarks and the sleep
  // times; what nobody takes goes to the base class.
  const UINT command = LOWORD(wParam);
  if (m_filesView.OnCommand(command)) {
    // A files command may just have closed the popup that held up a skin change, so the reload is
    // made up for here.
    if (m_reloadAfterPopup && !m_filesView.Popup())
      ReloadSkin();
    return TRUE;
  }
  switch (command) {
    case kCmdSoftStop:
      OnStop();
      return TRUE;
    case kCmdSoftRecord:
      OnRecord();
      return TRUE;
    case kCmdAutoPlayNext:
      TheSettings.SetDword(kSettingAutoPlayNext, TheSettings.GetDword(kSettingAutoPlayNext) ? 0 : 1);
      return TRUE;
    case kCmdExit:
      SendMessageW(Handle(), WM_CLOSE, 0, 0);
      return TRUE;
    case kCmdSettings:
      OpenSettings();
      return TRUE;
    case kCmdUpdate:
      RunUpdater();
      return TRUE;
    case kCmdAbout: {
      AboutDialog about(Handle());
      about.DoModal();
      return TRUE;
    }
    case kCmdAssociations:
      RunAssociationsDialog(Handle());
      return TRUE;
    case kCmdFilters:
      // Recording filters are applied again only if the dialog was confirmed.
      if (RunFiltersDialog(Handle()) == IDOK)
        TheTransportController.ReapplyRecordFilters();
      return TRUE;
    case kCmdEqualizer: {
      // Lives only for this command; its destructor stores the settings and releases the filter
      // once the dialog is closed.
      EqualizerAccess equalizer(&TheTransportController, &TheAudioEngine, TheAppServices.GetRegistryKeyPath());
      equalizer.RunDialog(Handle());
      return TRUE;
    }
    case kCmdEqualizerOnOff:
      ToggleEqualizer();
      return TRUE;
    case kCmdScheduler:
      if (ScheduleManager* scheduler = TheAppServices.GetScheduler())
        scheduler->ShowScheduler(Handle());
      return TRUE;
    case kCmdNoiseFilter:
      ToggleSetting(kSettingNoiseOn, IDS_NOISE_FILTER);
      return TRUE;
    case kCmdGainControl:
      ToggleSetting(kSettingGainOn, IDS_GAIN_CONTROL);
      return TRUE;
    case kCmdVas:
      ToggleSetting(kSettingVASOn, IDS_VAS);
      return TRUE;
    default:
      break;
  }
  if (m_bookmarks.OnCommand(command))
    return TRUE;
  if (command >= kCmdSleepOff && command <= kCmdSleep120) {
    // The sleep commands follow one another in steps of 30 minutes: kCmdSleepOff gives 0 and
    // switches off, the one three places after it gives 90.
    SetSleepTimer((command - kCmdSleepOff) * 30);
    return TRUE;
  }
  return FrameWindow::OnCommand(wParam, lParam);
}

void MainWindow::OpenSettings() {
  HwKeyManagerBase* buttons = TheAppServices.GetButtonManager();
  SettingsDialog settings(Handle(), &TheSettings, buttons, kCmdRecord);
  if (settings.Run() != IDOK)
    return;
  if (!TheSettings.Save(TheAppServices.GetRegistryKeyPath()))
    ShowError();  // the changes hold for this run all the same
  // An open recorder that has not started yet is prepared again with the
  // new folder, name and format.
  if (Recorder* recorder = TheAudioEngine.GetRecorder()) {
    const DWORD state = recorder->GetState(FALSE);
    recorder->Release();
    // A running or paused recording is left alone and keeps the settings it was started with.
    if (state != kRecorderStateRecording && state != kRecorderStatePaused) {
      const RecordRequest request = {};
      Record(request);
    }
  }
  ServiceInstaller installer;
  // The service is kept in step with the setting on each confirmed dialog, so turning automatic
  // recording of calls off also removes it.
  if (TheSettings.GetDword(kSettingPhoneAutoRec)) {
    if (!installer.Install())
      ShowError();
  } else {
    installer.Remove();
  }
  if (buttons) {
    // Keys that lost their assignment are given back before the ones now assigned are taken.
    buttons->ReleaseUnassigned();
    buttons->GrabAssigned();
  }
}

// The updater is a program of its own that a device may lack; the user
// hears why nothing happens.
void MainWindow::RunUpdater() {
  WCHAR language[kSharedTextBufferChars];
  LoadResString(IDS_LANGUAGE_NAME, language, kSharedTextBufferChars);
  if (StartUpdater(TheAppServices.GetWindowClassName(), language, static_cast<int>(kProgramVersion), FALSE))
    return;
  // The error code must be read before any other system call can replace it.
  const UINT message = GetLastError() == ERROR_FILE_NOT_FOUND ? IDS_UPDATER_MISSING : IDS_UPDATER_FAILED;
  ShowMessageBox(Handle(), MB_ICONEXCLAMATION, IDS_CAPTION_WARNING, message);
}

void MainWindow::ToggleSetting(const WCHAR* name, UINT labelId) {
  const DWORD on = TheSettings.GetDword(name) ? 0 : 1;
  TheSettings.SetDword(name, on);
  // A recorder that is already open takes up the new switch through this call, not only the next
  // one.
  TheTransportController.ReapplyRecordFilters();
  ShowSwitchMessage(labelId, on);
}

void MainWindow::ShowSwitchMessage(UINT labelId, BOOL on) {
  WCHAR text[2 * kSharedTextBufferChars + 4];
  FormatSwitchText(labelId, on, text, sizeof text / sizeof text[0]);
  m_statusLine->ShowMessage(text, TRUE);
}

void MainWindow::ToggleEqualizer() {
  EqualizerAccess equalizer(&TheTransportController, &TheAudioEngine, TheAppServices.GetRegistryKeyPath());
  const int on = equalizer.Toggle();
  // Without an equalizer nothing was switched, so no message claims it.
  if (on < 0)
    return;
  ShowSwitchMessage(IDS_EQUALIZER, on);
}

void MainWindow::SetSleepTimer(UINT minutes) {
  // A running countdown is ended first, so choosing a time again starts it afresh and 0 only
  // switches it off. 90 minutes make a timer of 5,400,000 ms.
  KillTimer(Handle(), kSleepTimerId);
  m_sleepMinutes = minutes;
  if (minutes > 0)
    SetTimer(Handle(), kSleepTimerId, minutes * 60000, nullptr);
}

// The Action menu: the one that holds Exit itself.
void MainWindow::UpdateMenu(HMENU menu) {
  if (!menu)
    return;
  BOOL actionMenu = FALSE;
  // Submenus report an ID of -1, so Exit is found only in the menu that holds it directly, not in
  // a parent of that menu.
  for (int i = GetMenuItemCount(menu) - 1; i >= 0 && !actionMenu; --i)
    actionMenu = GetMenuItemID(menu, i) == kCmdExit;
  if (actionMenu)
    m_filesView.UpdateMenu(menu);
  // Finds the command back from the minutes: 60 gives kCmdSleepOff + 2, while 120 is above the
  // limit and keeps the default kCmdSleep120.
  UINT checked = kCmdSleep120;
  if (m_sleepMinutes <= 90 && m_sleepMinutes % 30 == 0)
    checked = kCmdSleepOff + m_sleepMinutes / 30;
  CheckMenuRadioItem(menu, kCmdSleepOff, kCmdSleep120, checked, MF_BYCOMMAND);
  CheckMenuItem(menu, kCmdAutoPlayNext,
                MF_BYCOMMAND | (TheSettings.GetDword(kSettingAutoPlayNext) ? MF_CHECKED : MF_UNCHECKED));
  m_bookmarks.UpdateMenu(menu);
}

// --- Bookmarks ---------------------------------------------------------------------------

void MainWindow::ShowStatus(const WCHAR* text) {
  m_statusLine->ShowMessage(text, TRUE);
}

void MainWindow::AddMark(DWORD second, DWORD tag) {
  m_positionSlider->AddMark(second, tag);
}

void MainWindow::ShowMarks(BOOL show) {
  // Marks belong to an open playback. Otherwise a null collection is passed along with the switch,
  // so the setting still reaches the slider.
  BookmarkStore* store = TheAudioEngine.GetMode() == kEnginePlayerOpen ? TheAppServices.GetBookmarkStore() : nullptr;
  m_positionSlider->ShowMarks(show, store ? store->GetCollection() : nullptr, TheRecordingPath.GetPath());
}

void MainWindow::ReloadMarks() {
  if (TheAudioEngine.GetMode() != kEnginePlayerOpen)
    return;
  // The old marks are cleared even when marks are switched off, so none remain from before; they
  // are loaded again only if the setting asks for them.
  m_positionSlider->ClearMarks();
  if (TheSettings.GetDword(kSettingBMShow))
    LoadMarks();
}

void MainWindow::ShowPlayPosition(DWORD second) {
  // Slider and time display count in milliseconds: second 95 becomes 95000. Only the display moves
  // here, not the playback.
  m_positionSlider->SetPosition(second * 1000);
  m_timeDisplay.Show(second * 1000);
}
