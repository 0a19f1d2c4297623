/*
 * Runs one player or one recorder at a time, with m_mode telling which is open, and beside them a
 * level monitor that m_mode does not govern. Opening builds the object, wires in the stored
 * callback and the shared codec registry, and publishes it in a member once everything has
 * succeeded. Transport calls are then forwarded according to the mode. BuildRecordChain and
 * BuildPlayChain link the application's filters for the open object, so they must follow a
 * successful open. Objects are reference-counted, and the getters hand out an extra reference.
 */
#include "audio/engine/AudioEngine.h"

#include "audio/filters/BuiltinFilters.h"
#include "foundation/ErrorStack.h"
#include "resources/resource.h"

namespace {

// The registry finds filters by exact, case-sensitive name, so these texts must equal the names in
// the filters' descriptors.
constexpr WCHAR kPcm16To8Name[] = u"168 Audio Filter";
constexpr WCHAR kPcm8To16Name[] = u"816 Audio Filter";
constexpr WCHAR kLevelMeterName[] = u"Volume Audio Filter";

// What the level monitor captures: 16-bit mono at 11025 Hz.
FormatBlock MonitorFormat() {
  FormatBlock block = {};
  block.format.wFormatTag = WAVE_FORMAT_PCM;
  block.format.nChannels = 1;
  block.format.nSamplesPerSec = 11025;
  // 11025 frames of 2 bytes each (one channel, 16 bits) make 22050 bytes per second.
  block.format.nAvgBytesPerSec = 22050;
  block.format.nBlockAlign = 2;
  block.format.wBitsPerSample = 16;
  block.format.cbSize = kFormatBlockCbSize;
  block.quality = 0;
  return block;
}

bool IsPlaying(DWORD state) {
  return (state & kPlayerOpen) != 0 && (state & kPlayerModeMask) == kPlayerPlaying;
}

template <typename T>
void ReleaseAndForget(T** object) {
  if (*object != nullptr) {
    (*object)->Release();
    *object = nullptr;
  }
}

}  // namespace

// Widens the samples and recomputes the sizes that depend on them; rate and channels stay. Stereo
// 8-bit at 44100 Hz goes from 2 to 4 bytes a frame and from 88200 to 176400 bytes a second.
WAVEFORMATEX SixteenBitChainFormat(const WAVEFORMATEX& format) {
  WAVEFORMATEX chain = format;
  chain.wBitsPerSample = 16;
  chain.nBlockAlign = static_cast<WORD>(chain.nChannels * 2);
  chain.nAvgBytesPerSec = chain.nBlockAlign * chain.nSamplesPerSec;
  return chain;
}

AudioEngine::AudioEngine(const AudioEngineComponents& components) : m_components(components) {}

AudioEngine::~AudioEngine() {
  // The player and recorder go first because they may still use the converters. The registry
  // reference goes last, since plug-in code stays loaded only while the registry lives.
  Close();
  ReleaseBitDepthFilters();
  ReleaseAndForget(&m_registry);
}

BOOL AudioEngine::GenericFailure(int line) {
  TheErrorStack->Push(__FILE__, line);
  return FALSE;
}

// Created on first use. Each call returns an additional reference that the caller must release or
// hand over. A failed load leaves m_registry null, so the next call tries again.
CodecRegistry* AudioEngine::GetCodecRegistry() {
  if (m_registry == nullptr) {
    CodecRegistry* registry = CreateCodecRegistry();
    if (registry == nullptr) return nullptr;
    if (!registry->Load(GetFormatsKeyPath(), GetBuiltinFilters)) {
      registry->Release();
      return nullptr;
    }
    m_registry = registry;
  }
  m_registry->AddRef();
  return m_registry;
}

// --- Opening and closing -----------------------------------------------------

BOOL AudioEngine::OpenPlayer(const WCHAR* pathOrUrl) {
  if (pathOrUrl == nullptr) return FALSE;
  if (m_mode != kEngineIdle) return GenericFailure(__LINE__);
  Player* player = m_components.createPlayer();
  if (player == nullptr) return FALSE;
  CodecRegistry* registry = GetCodecRegistry();
  // The chain stops at the first refusal and sets the callback before the file is opened, so
  // SetPlayerCallback has to come before OpenPlayer to take effect.
  const bool accepted = registry != nullptr && player->Init(registry, TRUE) &&
                        player->SetCallback(m_playerCallback, m_playerUser) && player->OpenFile(pathOrUrl);
  if (!accepted) {
    player->Release();
    return FALSE;
  }
  m_player = player;
  m_mode = kEnginePlayerOpen;
  return TRUE;
}

BOOL AudioEngine::OpenRecorder(const WCHAR* path, const WCHAR* encoderName, const FormatBlock* format,
                               DWORD maxMs) {
  if (path == nullptr || format == nullptr) return FALSE;
  if (m_mode != kEngineIdle) return GenericFailure(__LINE__);
  Recorder* recorder = nullptr;
  if (!m_components.createRecorder(&recorder) || recorder == nullptr) return FALSE;
  const RecordParams params = {path, encoderName, format, maxMs};
  // Open takes the registry reference over even when it refuses, so the
  // reference is made only once nothing else can fail before it.
  const bool accepted = recorder->SetCallback(m_recorderCallback, m_recorderUser) &&
                        OpenWithRegistry(recorder, &params);
  if (!accepted) {
    recorder->Release();
    return FALSE;
  }
  m_recorder = recorder;
  m_mode = kEngineRecorderOpen;
  return TRUE;
}

BOOL AudioEngine::OpenWithRegistry(Recorder* recorder, const RecordParams* params) {
  CodecRegistry* registry = GetCodecRegistry();
  // No Release follows on either outcome, because Open owns the reference from the call on.
  return registry != nullptr && recorder->Open(params, registry, TRUE);
}

BOOL AudioEngine::Close() {
  LetRecorderGo();
  ReleaseAndForget(&m_player);
  m_mode = kEngineIdle;
  StopMonitor();
  return TRUE;
}

// Releasing the recorder ends and finalises its recording, and waits for
// its worker; the worker may be waiting for the releasing thread to take its
// report (the open event is sent), so the report can see it is let go.
void AudioEngine::LetRecorderGo() {
  Recorder* recorder = m_recorder;
  if (recorder == nullptr) return;
  // Cleared before the Release, so a callback that runs meanwhile gets null from GetRecorder and
  // cannot take a new reference to a recorder that is ending. IsBeingLetGo still recognises it by
  // address.
  m_recorder = nullptr;
  m_recorderLetGo.store(recorder);
  recorder->Release();
  m_recorderLetGo.store(nullptr);
}

BOOL AudioEngine::IsBeingLetGo(const Recorder* recorder) const {
  // Compares addresses without touching the recorder. The null test matters because the stored
  // value is null between releases and would otherwise match a null argument.
  return recorder != nullptr && m_recorderLetGo.load() == recorder;
}

// --- Transport ---------------------------------------------------------------

BOOL AudioEngine::TogglePlayPause() {
  if (m_mode != kEnginePlayerOpen) return GenericFailure(__LINE__);
  return IsPlaying(m_player->GetState(FALSE)) ? m_player->Pause() : m_player->Play();
}

BOOL AudioEngine::ToggleRecordPause() {
  if (m_mode != kEngineRecorderOpen) return GenericFailure(__LINE__);
  return m_recorder->GetState(TRUE) == kRecorderStateRecording ? m_recorder->Pause() : m_recorder->Start();
}

BOOL AudioEngine::Stop() {
  if (m_mode == kEngineRecorderOpen) {
    // Stopping a recording gives the recorder up, so another one needs a new OpenRecorder; a
    // stopped player stays open below.
    LetRecorderGo();
    m_mode = kEngineIdle;
    return TRUE;
  }
  if (m_mode == kEnginePlayerOpen) return m_player->Stop();
  return GenericFailure(__LINE__);
}

BOOL AudioEngine::FastForward(BOOL on) {
  if (m_mode != kEnginePlayerOpen) return GenericFailure(__LINE__);
  return m_player->FastForward(on);
}

BOOL AudioEngine::Rewind(BOOL on) {
  if (m_mode != kEnginePlayerOpen) return GenericFailure(__LINE__);
  return m_player->Rewind(on);
}

DWORD AudioEngine::GetPosition() {
  if (m_mode == kEngineRecorderOpen) return m_recorder->GetRecordedMs();
  if (m_mode == kEnginePlayerOpen) return m_player->GetPosition();
  return 0;
}

DWORD AudioEngine::GetCapturedMs() { return m_mode == kEngineRecorderOpen ? m_recorder->GetCapturedMs() : 0; }

BOOL AudioEngine::Seek(DWORD ms) { return m_mode == kEnginePlayerOpen ? m_player->Seek(ms) : FALSE; }

void AudioEngine::SetVolume(DWORD volume) {
  // Keeps the low 16 bits, so 0x12345 becomes 0x2345. The value is stored without a player too,
  // for ReapplyVolume to pass on later.
  m_volume = volume & 0xFFFF;
  if (m_mode == kEnginePlayerOpen) m_player->SetVolume(m_volume);
}

void AudioEngine::ReapplyVolume(BOOL opened) {
  // OpenPlayer does not set the volume, so a new player learns the stored one here.
  if (opened && m_player != nullptr) m_player->SetVolume(m_volume);
}

Recorder* AudioEngine::GetRecorder() {
  if (m_recorder != nullptr) m_recorder->AddRef();
  return m_recorder;
}

Player* AudioEngine::GetPlayer() {
  if (m_player != nullptr) m_player->AddRef();
  return m_player;
}

void AudioEngine::SetPlayerCallback(PlayerCallback function, void* user) {
  m_playerCallback = function;
  m_playerUser = user;
}

void AudioEngine::SetRecorderCallback(RecorderCallback function, void* user) {
  // Stored only: a recorder that is already open keeps the callback it was given.
  m_recorderCallback = function;
  m_recorderUser = user;
}

void AudioEngine::SetMonitorCallback(RecorderCallback function, void* user) {
  m_monitorCallback = function;
  m_monitorUser = user;
}

// --- Level monitor -----------------------------------------------------------

BOOL AudioEngine::StartMonitor() {
  // The monitor is built once and reused; when Start fails it stays open until StopMonitor.
  if (m_monitor == nullptr && !OpenMonitor()) return FALSE;
  return m_monitor->Start();
}

BOOL AudioEngine::OpenMonitor() {
  Recorder* recorder = nullptr;
  if (!m_components.createRecorder(&recorder) || recorder == nullptr) return FALSE;
  if (!recorder->SetCallback(m_monitorCallback, m_monitorUser)) {
    ReleaseRecorderAndMonitorFilter(recorder, nullptr);
    return FALSE;
  }
  const FormatBlock format = MonitorFormat();
  // No path and no encoder name, as nothing is written; the omitted maxMs becomes 0.
  const RecordParams params = {nullptr, nullptr, &format};
  if (!OpenWithRegistry(recorder, &params)) {
    ReleaseRecorderAndMonitorFilter(recorder, nullptr);
    return FALSE;
  }
  AudioFilter* meter = nullptr;
  CodecRegistry* registry = GetCodecRegistry();
  const BOOL created = registry != nullptr && registry->CreateFilter(&meter, kLevelMeterName) && meter != nullptr;
  if (registry != nullptr) registry->Release();
  if (!created || !meter->Open(&format.format)) {
    ReleaseRecorderAndMonitorFilter(recorder, meter);
    return FALSE;
  }
  // The meter needs two references: the one from creation is kept in m_monitorMeter, and this one
  // goes to the recorder with SetFilter.
  meter->AddRef();
  recorder->SetFilter(meter);
  m_monitor = recorder;
  m_monitorMeter = meter;
  return TRUE;
}

void AudioEngine::ReleaseRecorderAndMonitorFilter(Recorder* recorder, AudioFilter* filter) {
  if (filter != nullptr) filter->Release();
  if (recorder != nullptr) recorder->Release();
}

BOOL AudioEngine::StopMonitor() {
  // The recorder goes first, so capture has ended before the engine drops its own meter reference.
  ReleaseAndForget(&m_monitor);
  ReleaseAndForget(&m_monitorMeter);
  return TRUE;
}

Recorder* AudioEngine::GetMonitor() {
  if (m_monitor != nullptr) m_monitor->AddRef();
  return m_monitor;
}

AudioFilter* AudioEngine::GetMonitorLevelMeter() {
  if (m_monitorMeter != nullptr) m_monitorMeter->AddRef();
  return m_monitorMeter;
}

// --- Filter chains -----------------------------------------------------------

void AudioEngine::ReleaseBitDepthFilters() {
  ReleaseAndForget(&m_pcm16To8);
  ReleaseAndForget(&m_pcm8To16);
}

void AudioEngine::Link(AudioFilter* filter, AudioFilter* upstream) {
  // The added reference is for the filter to keep. A null upstream is passed on too, which cuts a
  // link from an earlier chain.
  if (upstream != nullptr) upstream->AddRef();
  filter->SetUpstream(upstream);
}

AudioFilter* AudioEngine::CreateConverter(CodecRegistry* registry, const WCHAR* name, const WAVEFORMATEX& format) {
  AudioFilter* filter = nullptr;
  if (!registry->CreateFilter(&filter, name) || filter == nullptr) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_DSP_FILTER, u"%s", name);
    return nullptr;
  }
  // format describes what enters the converter: the 16-bit chain format when recording, the 8-bit
  // source when playing.
  if (!filter->Open(&format)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_INIT_DSP_FILTER, u"%d, %d, %d",
                                static_cast<int>(format.nSamplesPerSec), 16, static_cast<int>(format.nChannels));
    filter->Release();
    return nullptr;
  }
  return filter;
}

BOOL AudioEngine::LinkArrayFilters(AudioFilter** filters, int count, AudioFilter* head,
                                   const WAVEFORMATEX& chainFormat, AudioFilter** tail) {
  // Null entries are skipped. With head H and filters A, null, B, A reads from H, B reads from A,
  // and the tail is B; without usable filters the tail is the head itself.
  AudioFilter* previous = head;
  for (int i = 0; i < count; ++i) {
    AudioFilter* filter = filters[i];
    if (filter == nullptr) continue;
    if (!filter->Open(&chainFormat)) {
      TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_INIT_DSP_FILTER, u"%d (%d, %d, %d)", i,
                                  static_cast<int>(chainFormat.nSamplesPerSec), 16,
                                  static_cast<int>(chainFormat.nChannels));
      return FALSE;
    }
    // The first filter is linked too (to the converter or to nothing): the
    // application reuses its filters, and an upstream left from an earlier
    // chain would run the old converter or player on this chain's audio.
    Link(filter, previous);
    previous = filter;
  }
  *tail = previous;
  return TRUE;
}

BOOL AudioEngine::BuildRecordChain(AudioFilter** filters, int count) {
  if (filters == nullptr) return FALSE;
  CodecRegistry* registry = GetCodecRegistry();
  if (registry == nullptr) return FALSE;
  BOOL built = FALSE;
  Encoder* encoder = nullptr;
  FormatBlock* encoderFormat = nullptr;
  if (m_mode == kEngineRecorderOpen && m_recorder->GetEncoder(&encoder) && encoder != nullptr) {
    encoder->GetFormat(&encoderFormat);
    // The format stays valid while the recorder holds the encoder.
    encoder->Release();
  }
  if (encoderFormat != nullptr) {
    // The application's filters work on 16-bit samples, so for an 8-bit encoder the converter is
    // linked behind them, as the last step before encoding.
    const WAVEFORMATEX source = encoderFormat->format;
    const WAVEFORMATEX chainFormat = SixteenBitChainFormat(source);
    // Dropped even when no new converter is needed: the test further down takes a non-null
    // m_pcm16To8 as belonging to this chain.
    ReleaseAndForget(&m_pcm16To8);
    AudioFilter* tail = nullptr;
    const bool converterReady =
        source.wBitsPerSample != 8 ||
        (m_pcm16To8 = CreateConverter(registry, kPcm16To8Name, chainFormat)) != nullptr;
    if (converterReady && LinkArrayFilters(filters, count, nullptr, chainFormat, &tail)) {
      if (m_pcm16To8 != nullptr) {
        Link(m_pcm16To8, tail);
        tail = m_pcm16To8;
      }
      // SetFilter is given a reference of its own, while the engine or the application keeps the
      // one it holds.
      if (tail != nullptr) tail->AddRef();
      m_recorder->SetFilter(tail);
      built = TRUE;
    }
  }
  registry->Release();
  return built;
}

BOOL AudioEngine::BuildPlayChain(AudioFilter** filters, int count) {
  if (filters == nullptr) return FALSE;
  CodecRegistry* registry = GetCodecRegistry();
  if (registry == nullptr) return FALSE;
  BOOL built = FALSE;
  Decoder* decoder = nullptr;
  MediaInfo* info = nullptr;
  // The decoder is not released here, because it has one owner, the player, and no reference
  // count.
  if (m_mode == kEnginePlayerOpen && m_player->GetDecoder(&decoder) && decoder != nullptr) decoder->GetInfo(&info);
  if (info != nullptr) {
    const WAVEFORMATEX source = info->format;
    const WAVEFORMATEX chainFormat = SixteenBitChainFormat(source);
    ReleaseAndForget(&m_pcm8To16);
    AudioFilter* tail = nullptr;
    // Here the converter comes first: an 8-bit source is widened before the application's filters
    // see it, and a 16-bit source leaves the head of the chain null.
    const bool converterReady =
        source.wBitsPerSample != 8 || (m_pcm8To16 = CreateConverter(registry, kPcm8To16Name, source)) != nullptr;
    if (converterReady && LinkArrayFilters(filters, count, m_pcm8To16, chainFormat, &tail)) {
      if (tail != nullptr) tail->AddRef();
      built = m_player->SetFilter(tail);
    }
  }
  registry->Release();
  return built;
}
