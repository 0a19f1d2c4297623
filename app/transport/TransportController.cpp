#include "app/transport/TransportController.h"

#include <nled.h>

#include <cstring>

#include "app/settings/AppServices.h"
#include "app/settings/RecordingPath.h"
#include "app/settings/SettingsStore.h"
#include "audio/engine/AudioEngine.h"
#include "audio/filters/EqFilter.h"
#include "audio/filters/EqualizerSettings.h"
#include "audio/filters/GainFilter.h"
#include "audio/filters/NoiseFilter.h"
#include "audio/filters/VolumeFilter.h"
#include "foundation/ErrorStack.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

TransportController TheTransportController(&TheAudioEngine, &TheRecordingPath);

namespace {

const WCHAR kVolumeFilterName[] = u"Volume Audio Filter";
const WCHAR kNoiseFilterName[] = u"Noise Audio Filter";
const WCHAR kVasFilterName[] = u"VAS Audio Filter";
const WCHAR kGainFilterName[] = u"Gain Audio Filter";

// The Noise setting 0-4 picks the noise filter's level and the Gain setting
// 0-4 the gain filter's strength. A stored value past the table is none the
// settings offer: it leaves the filter's own level, for both alike.
const DWORD kNoiseLevels[] = {128, 154, 180, 206, 255};
const DWORD kGainLevels[] = {50, 100, 150, 200, 250};
constexpr DWORD kFilterLevelCount = 5;

// RecID 0-4 names a preset by its index; any other value the middle one.
constexpr DWORD kSpeechMidPreset = 1;

// The thread timers' procedures find the controller that armed them.
TransportController* s_timerOwner = nullptr;

void SetUiPriority(BOOL lowered) {
  SetThreadPriority(GetCurrentThread(), lowered ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_NORMAL);
}

bool IsShownFile(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY));
}

void SetLed(BOOL on) {
  NLED_SETTINGS_INFO settings = {};
  settings.LedNum = 0;
  settings.OffOnBlink = on ? 2 : 0;  // blink while recording
  NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings);
}

void ReleaseAndForget(AudioFilter** filter) {
  if (*filter) {
    (*filter)->Release();
    *filter = nullptr;
  }
}

AudioFilter* WithReference(AudioFilter* filter) {
  if (filter)
    filter->AddRef();
  return filter;
}

// The first extension of a double-NUL extension list.
void FirstExtension(const CodecInfo& info, WCHAR* extension) {
  wcsncpy(extension, info.extensions, MAX_PATH - 1);
  extension[MAX_PATH - 1] = 0;
}

// The first encoder whose first extension is name (any case): a format given
// by a request may name its encoder by extension ("ogg").
BOOL FindEncoderByFirstExtension(CodecRegistry* registry, const WCHAR* name, CodecInfo* info) {
  for (int i = 0; i < registry->GetCount(); ++i) {
    if (registry->GetEntry(info, i) && info->type == kCodecTypeEncoder && _wcsicmp(info->extensions, name) == 0)
      return TRUE;
  }
  return FALSE;
}

UINT_PTR SystemSetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
  return SetTimer(window, id, elapseMs, procedure);
}

BOOL SystemKillTimer(HWND window, UINT_PTR id) {
  return KillTimer(window, id);
}

const TransportDevice kSystemDevice = {PlaySoundW, SystemSetTimer, SystemKillTimer};

}  // namespace

TransportController::TransportController(AudioEngine* engine, RecordingPath* path)
    : TransportController(engine, path, kSystemDevice) {}

TransportController::TransportController(AudioEngine* engine, RecordingPath* path, const TransportDevice& device)
    : m_engine(engine), m_path(path), m_device(device) {}

// The program's controller goes at exit, after the message loop and perhaps
// after the thread's timers: it leaves them alone, and a timer that still
// fires finds no owner.
TransportController::~TransportController() {
  ReleaseFilters();
  if (s_timerOwner == this)
    s_timerOwner = nullptr;
}

// --- Requests -----------------------------------------------------------------

BOOL TransportController::StartRecording(const RecordRequest& request, Form form) {
  m_maxSeconds = request.maxSeconds;
  if (form == Form::Public)
    m_pendingAction = request.start ? PendingAction::RecordStart : PendingAction::RecordOpen;
  CloseAll(Form::Internal);
  TheErrorStack->Clear();
  SetUiPriority(request.isCall);
  m_isCall = request.isCall;
  m_exitAfter = request.exitAfter;
  m_exitAndPowerOff = request.exitAndPowerOff;
  return PrepareRecording(request);
}

BOOL TransportController::PrepareRecording(const RecordRequest& request) {
  WCHAR folder[kSettingTextChars] = {};
  WCHAR namePattern[kSettingTextChars] = {};
  WCHAR datePattern[kSettingTextChars] = {};
  BOOL useDateFolder = FALSE;
  const BOOL named = request.folder || !request.file;
  if (named) {
    TheSettings.GetString(kSettingRecDir, folder);
    TheSettings.GetString(request.isCall ? kSettingPhoneFileName : kSettingFileName, namePattern);
    if (request.isCall && TheSettings.GetDword(kSettingPhonePutInSub)) {
      TheSettings.GetString(kSettingPhoneSub, datePattern);
      useDateFolder = TRUE;
    } else {
      TheSettings.GetString(kSettingDateDirFormat, datePattern);
      useDateFolder = TheSettings.GetDword(kSettingDateDir) != 0;
    }
  }
  QualityPreset format;
  WCHAR extension[MAX_PATH] = {};
  if (!ChooseFormat(request, &format, extension))
    return FALSE;

  RecordingPathRequest pathRequest = {};
  pathRequest.deleteExisting = request.overwrite;
  pathRequest.namePattern = namePattern;
  pathRequest.extension = extension;
  if (request.folder) {
    pathRequest.folder = request.folder;
  } else if (!request.file) {
    pathRequest.folder = folder;
    pathRequest.datePattern = useDateFolder ? datePattern : nullptr;
    pathRequest.callerName = request.callerName;
  } else {
    pathRequest.file = request.file;
  }
  if (!m_path->Prepare(pathRequest))
    return FALSE;
  m_beepMode = request.beepMode;
  // The recorder captures no more audio than the limit; the limit's timer
  // then stops the recording (ArmMaxLength).
  // The filters held now are an earlier recorder's or player's, until this
  // recorder's opening builds its own.
  m_chain = Chain::None;
  if (!m_engine->OpenRecorder(m_path->GetPath(), format.encoderName, &format.format, MaxLengthMs())) {
    m_path->Reset();  // no recorder took the name over
    return FALSE;
  }
  return TRUE;
}

// The request's format, else the preset RecID chooses; then the encoder by its
// exact name, else the first encoder whose first extension the name is.
// Neither: no extension, and the recorder reports the missing encoder.
BOOL TransportController::ChooseFormat(const RecordRequest& request, QualityPreset* format, WCHAR* extension) {
  CodecRegistry* registry = m_engine->GetCodecRegistry();
  if (!registry) {
    TheErrorStack->Push(__FILE__, __LINE__);
    return FALSE;
  }
  BOOL chosen = TRUE;
  if (request.format) {
    *format = *request.format;
    format->encoderName[kEncoderNameChars - 1] = 0;
  } else {
    const DWORD recId = TheSettings.GetDword(kSettingRecID);
    const int index = static_cast<int>(recId < kQualityPresetCount ? recId : kSpeechMidPreset);
    chosen = ReadUsableQualityPreset(&TheSettings, index, registry, format);
    if (!chosen)
      TheErrorStack->Push(__FILE__, __LINE__);
  }
  CodecInfo info;
  if (chosen && registry->FindByName(format->encoderName, &info, nullptr)) {
    FirstExtension(info, extension);
  } else if (chosen && FindEncoderByFirstExtension(registry, format->encoderName, &info)) {
    wcsncpy(format->encoderName, info.name, kEncoderNameChars - 1);
    format->encoderName[kEncoderNameChars - 1] = 0;
    FirstExtension(info, extension);
  }
  registry->Release();
  return chosen;
}

BOOL TransportController::StartPlaying(const PlayRequest& request, Form form) {
  m_startPositionMs = request.positionMs;
  m_autoNextMode = request.autoNextMode;
  if (form == Form::Public)
    m_pendingAction = request.start ? PendingAction::PlayStart : PendingAction::PlayOpen;
  CloseAll(Form::Internal);
  TheErrorStack->Clear();
  return m_path->SetPath(request.path) && m_engine->OpenPlayer(request.path);
}

void TransportController::CloseAll(Form form) {
  const int mode = m_engine->GetMode();
  if (form == Form::Public) {
    m_pendingAction = mode == kEngineRecorderOpen ? PendingAction::RecordClose
                      : mode == kEnginePlayerOpen ? PendingAction::PlayClose
                                                  : PendingAction::None;
  }
  if (mode != kEngineIdle) {
    // Releasing a recorder ends its recording: kept when audio was recorded,
    // deleted otherwise.
    m_engine->Close();
    m_path->Reset();
  }
  SetUiPriority(FALSE);
}

BOOL TransportController::Stop(Form form) {
  if (form == Form::Public)
    m_pendingAction = PendingAction::None;
  const int mode = m_engine->GetMode();
  if (mode == kEngineRecorderOpen) {
    WCHAR path[MAX_PATH];
    wcsncpy(path, m_path->GetPath(), MAX_PATH - 1);
    path[MAX_PATH - 1] = 0;
    Recorder* recorder = m_engine->GetRecorder();
    const DWORD recordedMs = recorder ? recorder->GetRecordedMs() : 0;
    if (recorder)
      recorder->Release();
    if (form == Form::Public)
      m_pendingAction = recordedMs > 0 ? PendingAction::PlayOpen : PendingAction::RecordOpen;
    if (recordedMs == 0) {
      CloseAll(Form::Internal);
      return TRUE;
    }
    EndSignal();
    const PlayRequest play = {path, 0, 0, kAutoNextFromSettings};
    return StartPlaying(play, Form::Internal);
  }
  if (mode == kEnginePlayerOpen) {
    if (form == Form::Public)
      m_pendingAction = PendingAction::PlayStop;
    return m_engine->Stop();
  }
  return FALSE;
}

BOOL TransportController::TogglePlayPause() {
  m_pendingAction = PendingAction::PlayStart;
  if (m_engine->GetMode() == kEngineRecorderOpen) {
    if (!Stop(Form::Internal))
      return FALSE;
    // A recording with nothing in it was discarded: nothing is left to play.
    if (m_engine->GetMode() != kEnginePlayerOpen)
      return FALSE;
    m_engine->StopMonitor();
    return TRUE;  // the open event plays it: PlayStart is pending
  }
  if (m_engine->GetMode() != kEnginePlayerOpen)
    return FALSE;
  m_engine->StopMonitor();
  return m_engine->TogglePlayPause();
}

BOOL TransportController::ToggleRecordPause() {
  m_engine->StopMonitor();
  if (m_engine->GetMode() != kEngineRecorderOpen) {
    m_pendingAction = PendingAction::RecordStart;
    m_engine->Close();  // a playback is closed, not stopped first
    const RecordRequest fromSettings = {};
    return StartRecording(fromSettings, Form::Internal);
  }
  m_pendingAction = PendingAction::None;
  BeginSignal();
  return m_engine->ToggleRecordPause();
}

BOOL TransportController::PausePlayback() {
  if (m_engine->GetMode() != kEnginePlayerOpen)
    return FALSE;
  Player* player = m_engine->GetPlayer();
  const BOOL paused = player && player->Pause();
  if (player)
    player->Release();
  if (paused && m_volumeFilter)
    m_volumeFilter->Control(kVolumeReset, 0, 0);
  return paused;
}

BOOL TransportController::FastForward(BOOL on) {
  return m_engine->GetMode() == kEnginePlayerOpen && m_engine->FastForward(on);
}

BOOL TransportController::Rewind(BOOL on) {
  return m_engine->GetMode() == kEnginePlayerOpen && m_engine->Rewind(on);
}

void TransportController::ApplyVolume() {
  m_engine->SetVolume(TheSettings.GetDword(kSettingVolume) & 0xFFFF);
}

void TransportController::StoreVolume() {
  CloseAll(Form::Public);
  TheSettings.SetDword(kSettingVolume, m_engine->GetVolume());
}

void TransportController::ReapplyRecordFilters() {
  if (m_engine->GetMode() == kEngineRecorderOpen)
    ApplyRecordSettings();
}

AudioFilter* TransportController::GetVolumeFilter() {
  return WithReference(m_volumeFilter);
}

AudioFilter* TransportController::GetEqFilter() {
  return WithReference(m_eqFilter);
}

DWORD TransportController::GetMaxRecordMs(Encoder* encoder, DWORD freeBytes) {
  if (!encoder || freeBytes == 0)
    return 0;
  FormatBlock* format = nullptr;
  encoder->GetFormat(&format);
  if (!format)
    return 0;
  const int kbps = encoder->Control(kEncoderBitrateKbps, 0, reinterpret_cast<UINT_PTR>(format));
  if (kbps <= 0)
    return 0;
  // Bytes x 8 bits at kbps kilobits a second: milliseconds.
  const double ms = static_cast<double>(freeBytes) * 8.0 / kbps;
  return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(ms);
}

// --- Events -------------------------------------------------------------------

void TransportController::OnRecorderOpening(BOOL ok) {
  m_recordChainMissing = ok && !BuildRecordChain();
}

BOOL TransportController::OnRecorderOpened(BOOL ok) {
  const BOOL startAsked = m_pendingAction == PendingAction::RecordStart;
  // A recorder that could not open (its encoder is missing) is let go: the
  // next Record prepares a recording anew and says again why it cannot,
  // instead of acting on a recorder that holds nothing.
  if (!ok)
    CloseAll(Form::Internal);
  if (!startAsked && !m_isCall)
    StartLiveMonitor();
  BOOL result = TRUE;
  if (ok && startAsked)
    result = ToggleRecordPause();
  // A recording that runs without its filters is told once, here.
  if (ok && m_recordChainMissing) {
    m_recordChainMissing = FALSE;
    return FALSE;
  }
  return result;
}

void TransportController::OnRecorderStarted(BOOL ok) {
  if (!ok)
    return;
  StartKeepAwake();
  // Any limited recording stops on time, however it was started.
  if (m_maxSeconds != 0 && !m_maxTimer)
    ArmMaxLength();
}

BOOL TransportController::OnRecorderClosed(BOOL ok) {
  BOOL result = TRUE;
  // A recording that failed (a full card) keeps what it got and opens it.
  // One its recorder had to leave hidden (its card was pulled) is out of
  // reach until the program recovers it: it is only closed.
  if (!ok && m_pendingAction == PendingAction::None) {
    if (IsShownFile(m_path->GetPath()))
      result = Stop(Form::Internal);
    else
      CloseAll(Form::Internal);
  }
  SetLed(FALSE);
  StopMaxLength();
  StopKeepAwake();
  if (ClosedAnEarlierRecorder())
    return result;  // the filters are the open recorder's, made before this close came
  m_engine->ReleaseBitDepthFilters();
  ReleaseFilters();
  return result;
}

// A recorder's opening is sent ahead of the close an earlier recorder
// posted before it: the close of the recording a new one replaces can come
// when the filters held already belong to the new one, which is still open.
BOOL TransportController::ClosedAnEarlierRecorder() {
  if (m_chain != Chain::Record)
    return FALSE;
  Recorder* recorder = m_engine->GetRecorder();
  if (!recorder)
    return FALSE;
  const BOOL open = recorder->GetState(TRUE) != kRecorderStateClosed;
  recorder->Release();
  return open;
}

BOOL TransportController::IsStaleOpenReport(BOOL ok) {
  if (m_engine->GetMode() != kEnginePlayerOpen)
    return TRUE;
  if (!ok)
    return FALSE;  // the open player's own failure
  // A success while the open player has not opened yet is an earlier one's.
  Player* player = m_engine->GetPlayer();
  const BOOL open = player && (player->GetState(TRUE) & kPlayerOpen) != 0;
  if (player)
    player->Release();
  return !open;
}

BOOL TransportController::OnPlayerOpened(BOOL ok) {
  if (IsStaleOpenReport(ok))
    return TRUE;
  if (m_pendingAction != PendingAction::PlayStart)
    StartLiveMonitor();
  if (!ok)
    m_path->Reset();
  m_engine->ReapplyVolume(ok);
  if (!ok)
    return TRUE;
  if (!BuildPlayChain())
    return FALSE;
  if (m_startPositionMs)
    (void)m_engine->Seek(m_startPositionMs);
  if (m_pendingAction == PendingAction::PlayStart)
    return TogglePlayPause();
  return TRUE;
}

void TransportController::OnPlayerPlaying(BOOL ok) {
  if (ok)
    StartKeepAwake();
}

void TransportController::OnPlayerStopped(BOOL, BOOL endReached) {
  if (endReached && m_autoNextMode != kAutoNextOff) {
    const BOOL next = m_autoNextMode == kAutoNextOn || TheSettings.GetDword(kSettingAutoPlayNext) != 0;
    WCHAR path[MAX_PATH];
    if (next && m_path->SelectNextListedFile(path)) {
      const PlayRequest play = {path, 1, 0, m_autoNextMode};
      StartPlaying(play, Form::Public);
    }
  }
  StopKeepAwake();
  if (m_pendingAction != PendingAction::PlayStart)
    StartLiveMonitor();
}

void TransportController::OnPlayerFastForward(BOOL ok, BOOL on) {
  if (ok && on && m_volumeFilter)
    m_volumeFilter->Control(kVolumeReset, 0, 0);
}

void TransportController::OnPlayerRewind(BOOL ok, BOOL on) {
  OnPlayerFastForward(ok, on);
}

void TransportController::OnPlayerClosed(BOOL) {
  if (m_chain == Chain::Record)
    return;  // the next recording's, made before this close came
  m_engine->ReleaseBitDepthFilters();
  ReleaseFilters();
}

// --- Chains -------------------------------------------------------------------

BOOL TransportController::CreateFilter(const WCHAR* name, AudioFilter** out) {
  ReleaseAndForget(out);
  CodecRegistry* registry = m_engine->GetCodecRegistry();
  const BOOL created = registry && registry->CreateFilter(out, name) && *out;
  if (registry)
    registry->Release();
  if (!created) {
    *out = nullptr;
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_DSP_FILTER, u"%s", name);
  }
  return created;
}

BOOL TransportController::BuildRecordChain() {
  m_chain = Chain::Record;
  if (!CreateFilter(kVolumeFilterName, &m_volumeFilter) || !CreateFilter(kNoiseFilterName, &m_noiseFilter) ||
      !CreateFilter(kVasFilterName, &m_vasFilter) || !CreateFilter(kGainFilterName, &m_gainFilter))
    return FALSE;
  AudioFilter* chain[] = {m_noiseFilter, m_vasFilter, m_gainFilter, m_volumeFilter};
  if (!m_engine->BuildRecordChain(chain, 4)) {
    // The engine names a filter it could not make or open; anything else
    // (no encoder to take the format from) still reaches the user.
    if (TheErrorStack->GetLastCode() == 0)
      TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_INIT_DSP_FILTER, u"%s", kVolumeFilterName);
    return FALSE;
  }
  ApplyRecordSettings();
  return TRUE;
}

void TransportController::ApplyRecordSettings() {
  const DWORD noise = TheSettings.GetDword(kSettingNoise);
  const DWORD gain = TheSettings.GetDword(kSettingGain);
  if (m_noiseFilter) {
    if (noise < kFilterLevelCount)
      m_noiseFilter->Control(kNoiseSetLevel, kNoiseLevels[noise], 0);
    m_noiseFilter->Control(kFilterBypass, TheSettings.GetDword(kSettingNoiseOn) ? 0 : 1, 0);
  }
  if (m_vasFilter)
    m_vasFilter->Control(kFilterBypass, TheSettings.GetDword(kSettingVASOn) ? 0 : 1, 0);
  if (m_gainFilter) {
    if (gain < kFilterLevelCount)
      m_gainFilter->Control(kGainSetStrength, kGainLevels[gain], 0);
    m_gainFilter->Control(kFilterBypass, TheSettings.GetDword(kSettingGainOn) ? 0 : 1, 0);
  }
}

BOOL TransportController::BuildPlayChain() {
  m_chain = Chain::Play;
  if (!CreateFilter(kVolumeFilterName, &m_volumeFilter) || !CreateFilter(kEqFilterName, &m_eqFilter))
    return FALSE;
  AudioFilter* chain[] = {m_volumeFilter, m_eqFilter};
  if (!m_engine->BuildPlayChain(chain, 2)) {
    if (TheErrorStack->GetLastCode() == 0)
      TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_INIT_DSP_FILTER, u"%s", kEqFilterName);
    return FALSE;
  }
  // The level display follows what is heard: the player's buffers ahead of
  // the output hold that much audio.
  Player* player = m_engine->GetPlayer();
  if (player) {
    const int count = player->GetBufferInfo(kPlayerBufferCount);
    const int length = player->GetBufferInfo(kPlayerBufferMs);
    if (count > 1)
      m_volumeFilter->Control(kVolumeSetDelay, static_cast<UINT_PTR>((count - 1) * length), 0);
    player->Release();
  }
  EqualizerSettings* equalizer = reinterpret_cast<EqualizerSettings*>(
      m_eqFilter->Control(kEqCreateSettings, reinterpret_cast<UINT_PTR>(TheAppServices.GetRegistryKeyPath()), 0));
  if (equalizer) {
    equalizer->Apply();
    equalizer->Delete();
  }
  return TRUE;
}

void TransportController::ReleaseFilters() {
  m_chain = Chain::None;
  ReleaseAndForget(&m_eqFilter);
  ReleaseAndForget(&m_volumeFilter);
  ReleaseAndForget(&m_noiseFilter);
  ReleaseAndForget(&m_vasFilter);
  ReleaseAndForget(&m_gainFilter);
}

// --- Signals ------------------------------------------------------------------

void TransportController::BeginSignal() {
  const BOOL beep = WantsBeep(kSettingBeepBegin);
  const BOOL led = TheSettings.GetDword(kSettingFlashLED) != 0;
  if (!beep && !led)
    return;
  Recorder* recorder = m_engine->GetRecorder();
  if (!recorder)
    return;
  const DWORD state = recorder->GetState(TRUE);
  recorder->Release();
  const BOOL firstStart = state != kRecorderStateRecording && state != kRecorderStatePaused;
  if (beep && firstStart)
    Beep(IDW_RECORD_BEGIN);
  if (led)
    SetLed(state != kRecorderStateRecording);  // on before a start or resume, off before a pause
}

void TransportController::EndSignal() {
  if (WantsBeep(kSettingBeepEnd))
    Beep(IDW_RECORD_END);
  if (TheSettings.GetDword(kSettingFlashLED))
    SetLed(FALSE);
}

// Whether to beep at the start or end (setting BeepBegin or BeepEnd): never
// for a call, else as the request's beep mode says.
BOOL TransportController::WantsBeep(const WCHAR* setting) const {
  return !m_isCall &&
         (m_beepMode == kBeepAlways || (m_beepMode == kBeepFromSettings && TheSettings.GetDword(setting) != 0));
}

void TransportController::Beep(WORD resource) {
  m_device.playSound(MAKEINTRESOURCEW(resource), ExeInstance, SND_RESOURCE | SND_ASYNC);
}

void TransportController::StartLiveMonitor() {
  if (TheSettings.GetDword(kSettingLiveMonitor))
    (void)m_engine->StartMonitor();
}

// --- Timers -------------------------------------------------------------------

void TransportController::StartKeepAwake() {
  if (m_keepAwakeTimer)
    return;
  s_timerOwner = this;
  m_keepAwakeTimer = m_device.setTimer(nullptr, 0, kKeepAwakeMs, KeepAwakeElapsed);
}

void TransportController::StopKeepAwake() {
  if (m_keepAwakeTimer)
    m_device.killTimer(nullptr, m_keepAwakeTimer);
  m_keepAwakeTimer = 0;
}

DWORD TransportController::MaxLengthMs() const {
  const unsigned long long ms = static_cast<unsigned long long>(m_maxSeconds) * 1000;
  return static_cast<DWORD>(ms < 0xFFFFFFFFull ? ms : 0xFFFFFFFFull);
}

// The maximum length counts the audio captured, not the time passed, nor
// what the chain keeps of it: silence the voice activation drops counts.
void TransportController::ArmMaxLength() {
  m_maxTotalMs = MaxLengthMs();
  ArmMaxLengthStep();
}

// The audio's clock is not the timers' clock: an input that runs faster
// reaches the limit long before the missing span has passed in real time,
// and the recording would stay open (and its file hidden) until then. So
// the timer looks again at least once a second.
void TransportController::ArmMaxLengthStep() {
  const DWORD captured = m_engine->GetCapturedMs();
  const DWORD missing = m_maxTotalMs > captured ? m_maxTotalMs - captured : 1;
  s_timerOwner = this;
  m_maxTimer = m_device.setTimer(nullptr, 0, missing < kMaxLengthCheckMs ? missing : kMaxLengthCheckMs,
                                 MaxLengthElapsed);
}

void TransportController::StopMaxLength() {
  if (m_maxTimer)
    m_device.killTimer(nullptr, m_maxTimer);
  m_maxTimer = 0;
  m_maxTotalMs = 0;
}

void CALLBACK TransportController::KeepAwakeElapsed(HWND, UINT, UINT_PTR, DWORD) {
  if (s_timerOwner)
    SystemIdleTimerReset();
}

void CALLBACK TransportController::MaxLengthElapsed(HWND, UINT, UINT_PTR, DWORD) {
  TransportController* owner = s_timerOwner;
  if (!owner || !owner->m_maxTimer)
    return;
  owner->m_device.killTimer(nullptr, owner->m_maxTimer);
  owner->m_maxTimer = 0;
  if (owner->m_engine->GetCapturedMs() < owner->m_maxTotalMs)
    owner->ArmMaxLengthStep();
  else
    owner->Stop(Form::Public);
}
