/*
 * Replaces the audio engine's recorder and player, and the controller's sound and timer functions,
 * with single-threaded fakes that append what they are told to one shared log. A fake reports
 * synchronously through its callback, but the callbacks set by Connect merely queue the event;
 * Pump later hands the queue to the controller, whose reactions may issue commands that queue
 * more. The fakes, the clock, the timers and the queue share namespace-level state, so one test at
 * a time can use them. Connect has to run before Pump, since the event handlers use the controller
 * pointer it sets without a check.
 */
#include "app/transport/TransportFakes.h"

#include <deque>
#include <map>

#include "audio/codecs/NullEncoder.h"
#include "resources/resource.h"

namespace transport_test {

namespace {

DWORD s_clockMs = 0;
// One-shot: CreateFakeRecorder copies it into the recorder it makes and resets it.
bool s_nextWithoutEncoder = false;
std::u16string s_lastPath;
std::u16string s_lastEncoder;

struct Event {
  bool recorder;
  int code;  // kRecorderEvent... or kPlayerEvent...; 0 for the synchronous open
  BOOL result;
  // Carries a value for player events alone, such as 1 for the end of the file; recorder events
  // are queued with 0.
  int argument;
};
std::deque<Event> s_events;
TransportController* s_controller = nullptr;

// Starts the name anew at each backslash, so "\Rec\song.wav" gives "song.wav". A null path gives
// an empty name. Characters are narrowed one by one, which suits ASCII names.
std::string FileName(const WCHAR* path) {
  std::string name;
  for (const WCHAR* c = path; c && *c; ++c)
    name = *c == u'\\' ? std::string() : name + static_cast<char>(*c);
  return name;
}

class FakeRecorder;
// Borrowed, without a reference: set when a recording is opened, and cleared by the destructor. A
// monitor does not appear here.
FakeRecorder* s_recorder = nullptr;

class FakeRecorder final : public Recorder {
 public:
  // A null path makes this recorder the monitor: it gets no encoder and no file, and stays out of
  // s_recorder, so the test's hooks reach the recording even while a monitor is open too.
  BOOL Open(const RecordParams* params, CodecRegistry* registry, BOOL) override {
    // The call takes over the caller's reference to the registry, which has to be given back
    // although no codec is looked up.
    registry->Release();
    m_monitor = params->path == nullptr;
    if (!m_monitor) {
      m_path = params->path;
      s_lastPath = params->path;
      s_lastEncoder = params->encoderName ? params->encoderName : u"";
      s_recorder = this;
      if (!m_withoutEncoder) {
        m_encoder = CreateNullEncoder();
        m_encoder->Open(nullptr, params->format);
      }
    }
    Write(m_monitor ? "mon open" : "rec open " + FileName(params->path));
    // The state changes before the report, because the callback runs inside this call and may
    // already ask for it.
    m_state = kRecorderStateIdle;
    Report(kRecorderEventOpen, TRUE);
    return TRUE;
  }
  BOOL Start() override {
    Write(m_monitor ? "mon start" : "rec start");
    m_startedAt = s_clockMs;
    m_state = kRecorderStateRecording;
    Report(kRecorderEventStart, TRUE);
    return TRUE;
  }
  BOOL Pause() override {
    Write("rec pause");
    // Must come before the state changes: GetCapturedMs adds the running stretch only while
    // recording. Started at 0 and paused at 3000, this stores 3000; started again at 5000, the
    // recorder answers 4000 at clock 6000.
    m_capturedMs = GetCapturedMs();
    m_state = kRecorderStatePaused;
    Report(kRecorderEventPause, TRUE);
    return TRUE;
  }
  BOOL Preallocate(DWORD) override { return TRUE; }
  // Differs from the captured time when the chain keeps nothing: time goes on being captured, but
  // 0 ms counts as recorded, and KeepOrDelete then deletes the file.
  DWORD GetRecordedMs() override { return m_keepsNothing ? 0 : GetCapturedMs(); }
  DWORD GetBytesWritten() override { return 0; }
  DWORD GetState(BOOL) override { return m_state; }
  WORD GetLoadPercent() override { return 0; }
  // Succeeds even without an encoder, so the caller has to test the pointer. A non-null one
  // carries a reference for the caller to release.
  BOOL GetEncoder(Encoder** out) override {
    *out = m_encoder;
    if (m_encoder)
      m_encoder->AddRef();
    return TRUE;
  }
  // Takes over the caller's reference to the tail, hence no AddRef here; the previous tail is
  // released.
  void SetFilter(AudioFilter* tail) override {
    if (m_tail)
      m_tail->Release();
    m_tail = tail;
  }
  BOOL SetCallback(RecorderCallback callback, void* user) override {
    m_callback = callback;
    m_user = user;
    return TRUE;
  }
  DWORD GetCapturedMs() override {
    return m_capturedMs + (m_state == kRecorderStateRecording ? s_clockMs - m_startedAt : 0);
  }
  BOOL Reserved12() override { return FALSE; }
  LONG AddRef() override { return ++m_references; }
  // The last reference ends the recording: the file is settled and the close reported while the
  // object still exists, then it is deleted. A monitor logs its stop and reports no close.
  LONG Release() override {
    if (--m_references > 0)
      return m_references;
    if (!m_monitor)
      Finish();
    else
      Write("mon stop");
    delete this;
    return 0;
  }

  // The input failed: as the real recorder, the file is finished first
  // (kept and shown; or left hidden when its card was pulled), then the
  // close is reported.
  void Fail(bool cardPulled) {
    // Freezes the captured time before the state leaves recording. Otherwise 2000 ms of a first
    // stretch would count as 0 and the file would be deleted instead of kept.
    m_capturedMs = GetCapturedMs();
    m_state = kRecorderStateClosed;
    if (cardPulled)
      LeaveHidden();
    else
      KeepOrDelete();
    Report(kRecorderEventClose, FALSE);
    // With m_finished, this keeps the later final Release from settling the file or reporting the
    // close a second time.
    m_closeReported = true;
  }

  // Walks upstream from the tail holding one reference at a time: the next filter is fetched
  // before the current one is released. If the chain is shorter than n, the walk ends with null.
  AudioFilter* ChainFilter(int n) {
    AudioFilter* filter = m_tail;
    if (filter)
      filter->AddRef();
    for (; filter && n > 0; --n) {
      AudioFilter* upstream = nullptr;
      filter->GetUpstream(&upstream);
      filter->Release();
      filter = upstream;
    }
    return filter;
  }

  bool m_withoutEncoder = false;
  // The chain keeps nothing of what is captured (voice activation in a
  // quiet room).
  bool m_keepsNothing = false;

 private:
  // Private, so that the object can go through Release alone.
  ~FakeRecorder() {
    // A recording opened later may have taken the pointer over, and must keep it.
    if (s_recorder == this)
      s_recorder = nullptr;
    if (m_tail)
      m_tail->Release();
    if (m_encoder)
      m_encoder->Release();
  }

  void Write(const std::string& line) { Log().push_back(line); }

  // The two flags are tested separately, since a failed recording has already done both parts.
  void Finish() {
    if (!m_finished)
      KeepOrDelete();
    if (!m_closeReported)
      Report(kRecorderEventClose, TRUE);
  }

  void LeaveHidden() {
    // OPEN_ALWAYS creates the file if it is missing and does not truncate one that exists. Unlike
    // in KeepOrDelete, the recorded time plays no part here.
    HANDLE file = CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, "audio", 5, &written, nullptr);
    CloseHandle(file);
    SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    Write("rec left hidden");
    m_finished = true;
  }

  // As the real recorder: the file is kept when audio was recorded (and
  // shown), deleted otherwise.
  void KeepOrDelete() {
    const bool kept = GetRecordedMs() > 0;
    if (kept) {
      HANDLE file = CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
      DWORD written = 0;
      WriteFile(file, "audio", 5, &written, nullptr);
      CloseHandle(file);
      // Setting the normal attribute also removes a hidden one the file may have had.
      SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    } else {
      DeleteFileW(m_path.c_str());
    }
    Write(kept ? "rec kept" : "rec deleted");
    m_finished = true;
  }

  void Report(UINT code, BOOL result) {
    if (m_callback)
      m_callback(this, code, result, 0, m_user);
  }

  LONG m_references = 1;
  bool m_monitor = false;
  bool m_closeReported = false;
  bool m_finished = false;
  std::u16string m_path;
  Encoder* m_encoder = nullptr;
  AudioFilter* m_tail = nullptr;
  DWORD m_state = kRecorderStateClosed;
  DWORD m_startedAt = 0;
  // Sum of the stretches already ended; GetCapturedMs adds the current one.
  DWORD m_capturedMs = 0;
  RecorderCallback m_callback = nullptr;
  void* m_user = nullptr;
};

// 16-bit mono at 8 kHz, enough for the engine to build a playback chain.
class FakeDecoder final : public Decoder {
 public:
  FakeDecoder() {
    // The numbers must agree with each other: 8000 samples of 2 bytes make 16000 bytes a second.
    m_info.format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    m_info.durationMs = 10000;
  }
  BOOL Open(Stream*, MediaInfo* out) override {
    *out = m_info;
    return TRUE;
  }
  BOOL Read(AudioBuffer*) override { return FALSE; }
  int Control(DWORD, UINT_PTR, UINT_PTR) override { return 0; }
  void GetInfo(MediaInfo** out) override { *out = &m_info; }
  DWORD GetPosition(DWORD) override { return 0; }
  int Seek(DWORD, DWORD) override { return 0; }
  // Nothing to free: the decoder is a member of its player and goes with it.
  void Release() override {}

 private:
  MediaInfo m_info = {};
};

class FakePlayer;
FakePlayer* s_player = nullptr;
// Kept outside the player, so a test can set it before one exists. Opening a file does not reset
// it.
DWORD s_playPositionMs = 0;

class FakePlayer final : public Player {
 public:
  FakePlayer() { s_player = this; }
  BOOL Init(CodecRegistry* registry, BOOL) override {
    registry->Release();
    return TRUE;
  }
  BOOL OpenStreamWithDecoder(Stream*, Decoder*) override { return FALSE; }
  BOOL OpenStreamByName(Stream*, const WCHAR*) override { return FALSE; }
  // Returns TRUE even for a missing file; the failure arrives as an open event with result FALSE,
  // and the state stays 0. A test therefore has to create the file it wants played.
  BOOL OpenFile(const WCHAR* path) override {
    Write("play open " + FileName(path));
    const BOOL exists = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    m_state = exists ? kPlayerOpen : 0;
    Report(kPlayerEventOpen, exists, 0);
    return TRUE;
  }
  BOOL Play() override { return Command("play play", kPlayerPlaying, kPlayerEventPlay, 0); }
  BOOL Pause() override { return Command("play pause", kPlayerPaused, kPlayerEventPause, 0); }
  BOOL Stop() override { return Command("play stop", kPlayerStopped, kPlayerEventStopOrEnd, 0); }
  BOOL FastForward(BOOL on) override {
    // Switching off returns to playing, whatever the mode was before; the event's argument tells
    // on from off.
    return Command("play ff", on ? kPlayerFastForwarding : kPlayerPlaying, kPlayerEventFastForward, on);
  }
  BOOL Rewind(BOOL on) override {
    return Command("play rew", on ? kPlayerRewinding : kPlayerPlaying, kPlayerEventRewind, on);
  }
  DWORD GetPosition() override { return s_playPositionMs; }
  // Reports no event, so a seek leaves just its command in the log.
  BOOL Seek(DWORD ms) override {
    Write("play seek " + std::to_string(ms));
    s_playPositionMs = ms;
    return TRUE;
  }
  DWORD GetState(BOOL) override { return m_state; }
  BOOL GetDecoder(Decoder** out) override {
    *out = &m_decoder;
    return TRUE;
  }
  BOOL SetFilter(AudioFilter* tail) override {
    if (m_tail)
      m_tail->Release();
    m_tail = tail;
    return TRUE;
  }
  BOOL GetCallback(PlayerCallback* function, void** user) override {
    *function = m_callback;
    *user = m_user;
    return TRUE;
  }
  BOOL SetCallback(PlayerCallback function, void* user) override {
    m_callback = function;
    m_user = user;
    return TRUE;
  }
  BOOL Reserved() override { return FALSE; }
  // Five buffers of 250 ms, as the program's player has.
  int GetBufferInfo(int which) override { return which == kPlayerBufferCount ? 5 : 250; }
  BOOL SetVolume(DWORD) override { return TRUE; }
  LONG AddRef() override { return ++m_references; }
  // Closing is the last Release: the close is logged and reported before the object is deleted.
  LONG Release() override {
    if (--m_references > 0)
      return m_references;
    Write("play close");
    Report(kPlayerEventClose, TRUE, 0);
    delete this;
    return 0;
  }

  // Logs no command, as none was given; argument 1 tells this stop from one the controller asked
  // for.
  void ReachEnd() {
    m_state = kPlayerOpen | kPlayerStopped;
    Report(kPlayerEventStopOrEnd, TRUE, 1);
  }

 private:
  ~FakePlayer() {
    if (s_player == this)
      s_player = nullptr;
    if (m_tail)
      m_tail->Release();
  }

  void Write(const std::string& line) { Log().push_back(line); }

  BOOL Command(const char* line, DWORD mode, int code, int argument) {
    Write(line);
    // The mode is combined with the open flag, so callers who want the mode alone must mask it.
    m_state = kPlayerOpen | mode;
    Report(code, TRUE, argument);
    return TRUE;
  }

  void Report(int code, BOOL result, int argument) {
    if (m_callback)
      m_callback(this, code, result, argument, m_user);
  }

  LONG m_references = 1;
  DWORD m_state = 0;
  FakeDecoder m_decoder;
  AudioFilter* m_tail = nullptr;
  PlayerCallback m_callback = nullptr;
  void* m_user = nullptr;
};

Player* CreateFakePlayer() {
  return new FakePlayer();
}

BOOL CreateFakeRecorder(Recorder** out) {
  FakeRecorder* recorder = new FakeRecorder();
  recorder->m_withoutEncoder = s_nextWithoutEncoder;
  s_nextWithoutEncoder = false;
  *out = recorder;
  return TRUE;
}

// --- Device: beeps and timers --------------------------------------------------

struct ArmedTimer {
  UINT elapseMs;
  TIMERPROC procedure;
};
std::map<UINT_PTR, ArmedTimer> s_timers;
// Incremented before use, so the first id is 101. Connect does not reset it, and an id left from
// an earlier test therefore matches no new timer.
UINT_PTR s_nextTimerId = 100;

std::string TimerName(UINT elapseMs) {
  return elapseMs == kKeepAwakeMs ? "keep-awake" : "max " + std::to_string(elapseMs);
}

BOOL FakePlaySound(LPCWSTR sound, HMODULE, DWORD flags) {
  const UINT_PTR id = reinterpret_cast<UINT_PTR>(sound);
  // SND_RESOURCE consists of several bits, one of them shared with SND_MEMORY, so the whole mask
  // is compared. Other flags put "bad " before the beep in the log.
  const bool asResource = (flags & SND_RESOURCE) == SND_RESOURCE && (flags & SND_ASYNC);
  Log().push_back(std::string(asResource ? "" : "bad ") +
                  (id == IDW_RECORD_BEGIN ? "beep begin" : id == IDW_RECORD_END ? "beep end" : "beep ?"));
  return TRUE;
}

// Ignores the id passed in and arms a new timer each time; the caller must keep the returned id to
// kill it.
UINT_PTR FakeSetTimer(HWND, UINT_PTR, UINT elapseMs, TIMERPROC procedure) {
  Log().push_back("timer " + TimerName(elapseMs));
  s_timers[++s_nextTimerId] = {elapseMs, procedure};
  return s_nextTimerId;
}

// An unknown id logs nothing, so killing the same timer twice shows once.
BOOL FakeKillTimer(HWND, UINT_PTR id) {
  auto found = s_timers.find(id);
  if (found == s_timers.end())
    return FALSE;
  Log().push_back("kill " + TimerName(found->second.elapseMs));
  s_timers.erase(found);
  return TRUE;
}

// --- The main window's handling of engine events --------------------------------

LRESULT QueueRecorderEvent(Recorder*, UINT code, BOOL result, LPARAM, void*) {
  if (code == kRecorderEventOpen)
    s_events.push_back({true, 0, result, 0});  // sent before the open is posted
  s_events.push_back({true, static_cast<int>(code), result, 0});
  return 0;
}

// Queues instead of calling the controller, which is often still inside the command that caused
// the event.
int QueuePlayerEvent(Player*, int code, int result, int argument, void*) {
  s_events.push_back({false, code, result, argument});
  return 0;
}

// Clears the action only if it is still the pending one, so another that a handler has begun
// survives.
void ClearIf(PendingAction action) {
  if (s_controller->GetPendingAction() == action)
    s_controller->ClearPendingAction();
}

void Shown(BOOL result) {
  if (!result)
    Log().push_back("show");
}

void HandleRecorderEvent(const Event& event) {
  TransportController* c = s_controller;
  // Indexed by event code, with 0 for the synchronous opening; the order has to follow the
  // kRecorderEvent... values.
  static const char* const kNames[] = {"opening", "open", "close", "start", "pause"};
  Log().push_back(std::string("ev rec ") + kNames[event.code] + (event.result ? "" : " 0"));
  switch (event.code) {
    case 0:
      c->OnRecorderOpening(event.result);
      break;
    case kRecorderEventOpen:
      // Here the action is cleared before the controller is told; for start and close it is
      // cleared afterwards, so those handlers still find it pending.
      ClearIf(PendingAction::RecordOpen);
      Shown(c->OnRecorderOpened(event.result));
      break;
    case kRecorderEventStart:
      c->OnRecorderStarted(event.result);
      ClearIf(PendingAction::RecordStart);
      break;
    case kRecorderEventClose:
      Shown(c->OnRecorderClosed(event.result));
      ClearIf(PendingAction::RecordClose);
      break;
    default:
      break;
  }
}

void HandlePlayerEvent(const Event& event) {
  TransportController* c = s_controller;
  static const char* const kNames[] = {"", "open", "close", "play", "pause", "stop", "ff", "rew", "seek"};
  std::string line = std::string("ev play ") + kNames[event.code] + (event.result ? "" : " 0");
  if (event.code == kPlayerEventStopOrEnd && event.argument)
    line += " end";
  Log().push_back(line);
  switch (event.code) {
    case kPlayerEventOpen:
      Shown(c->OnPlayerOpened(event.result));
      ClearIf(PendingAction::PlayOpen);
      break;
    case kPlayerEventPlay:
      c->OnPlayerPlaying(event.result);
      ClearIf(PendingAction::PlayStart);
      break;
    case kPlayerEventStopOrEnd:
      c->OnPlayerStopped(event.result, event.argument);
      ClearIf(PendingAction::PlayStop);
      break;
    case kPlayerEventFastForward:
      c->OnPlayerFastForward(event.result, event.argument);
      break;
    case kPlayerEventRewind:
      c->OnPlayerRewind(event.result, event.argument);
      break;
    case kPlayerEventClose:
      c->OnPlayerClosed(event.result);
      ClearIf(PendingAction::PlayClose);
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

std::string TakeLog() {
  std::string text;
  for (const std::string& line : Log())
    text += (text.empty() ? "" : "; ") + line;
  Log().clear();
  return text;
}

void AdvanceClock(DWORD ms) {
  s_clockMs += ms;
}

void RecorderWithoutEncoder() {
  s_nextWithoutEncoder = true;
}

void FailRecording(bool cardPulled) {
  if (s_recorder)
    s_recorder->Fail(cardPulled);
}

void KeepNothingRecorded() {
  if (s_recorder)
    s_recorder->m_keepsNothing = true;
}

void ReachEndOfFile() {
  if (s_player)
    s_player->ReachEnd();
}

std::u16string LastRecordingPath() {
  return s_lastPath;
}

std::u16string LastEncoderName() {
  return s_lastEncoder;
}

AudioFilter* RecordingChainFilter(int n) {
  return s_recorder ? s_recorder->ChainFilter(n) : nullptr;
}

AudioEngineComponents FakeComponents() {
  return {CreateFakePlayer, CreateFakeRecorder};
}

TransportDevice FakeDevice() {
  return {FakePlaySound, FakeSetTimer, FakeKillTimer};
}

// Takes the first match in order of ids and leaves it armed, as a Windows timer repeats; the
// procedure has to kill it if it should fire once.
bool FireTimer(UINT elapseMs) {
  for (const auto& timer : s_timers) {
    if (timer.second.elapseMs == elapseMs) {
      // The procedure may kill and arm timers: call it after the look-up.
      const UINT_PTR id = timer.first;
      const TIMERPROC procedure = timer.second.procedure;
      procedure(nullptr, WM_TIMER, id, 0);
      // Leaves at once, because the procedure may have erased the entry the loop stands on.
      return true;
    }
  }
  return false;
}

void Connect(AudioEngine* engine, TransportController* controller) {
  Log().clear();
  s_events.clear();
  s_timers.clear();
  s_clockMs = 0;
  s_playPositionMs = 0;
  s_nextWithoutEncoder = false;
  // Not owned: the controller must outlive the calls to Pump that follow.
  s_controller = controller;
  engine->SetRecorderCallback(QueueRecorderEvent, nullptr);
  engine->SetPlayerCallback(QueuePlayerEvent, nullptr);
}

void SetPlayPosition(DWORD ms) {
  s_playPositionMs = ms;
}

// The recorder's opening is sent, not posted: the main window handles it
// before any event posted earlier, such as the close of a playback.
std::deque<Event>::iterator NextEvent() {
  // Queued as playback close, opening, recorder open, the events are handled as opening, playback
  // close, recorder open. The queue must not be empty, as the result is dereferenced and erased.
  for (auto it = s_events.begin(); it != s_events.end(); ++it) {
    if (it->recorder && it->code == 0)
      return it;
  }
  return s_events.begin();
}

void Pump() {
  while (!s_events.empty()) {
    const auto next = NextEvent();
    // Copied and removed before it is handled, because the handler may queue further events, which
    // invalidates iterators into the deque.
    const Event event = *next;
    s_events.erase(next);
    if (event.recorder)
      HandleRecorderEvent(event);
    else
      HandlePlayerEvent(event);
  }
}

}  // namespace transport_test
