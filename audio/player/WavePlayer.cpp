#include "audio/player/WavePlayer.h"

#include <cstring>
#include <new>

#include "audio/codecs/CodecRegistry.h"
#include "audio/player/SkipFilter.h"
#include "audio/streams/StreamFactory.h"
#include "foundation/ErrorStack.h"
#include "foundation/GeneralHelpers.h"
#include "resources/resource.h"

#include <vocel/scopedlock.h>

namespace {

// Worker commands, posted as thread messages.
constexpr UINT kCmdOpenFile = 1024;        // wParam = copy of the path
constexpr UINT kCmdOpenStreamByName = 1025;  // wParam = stream, lParam = copy of the name
constexpr UINT kCmdOpenStreamWithDecoder = 1026;  // wParam = stream, lParam = decoder
constexpr UINT kCmdClose = 1027;
constexpr UINT kCmdPlay = 1028;
constexpr UINT kCmdStop = 1029;
constexpr UINT kCmdPause = 1030;
constexpr UINT kCmdFastForward = 1031;  // wParam = on
constexpr UINT kCmdRewind = 1032;       // wParam = on
constexpr UINT kCmdSeek = 1033;         // wParam = ms
constexpr UINT kCmdSync = 1035;         // wParam = query sequence

// Played sources are read ahead in 32 KB blocks on a thread of their own.
constexpr DWORD kSourceBlockBytes = 32768;
constexpr DWORD kSourceRingBytes = 0x40000;

constexpr DWORD kWorkerStartWaitMs = 5000;
constexpr int kBufferMs = 1000;

// Formats a decoder may report; anything else is taken for a broken decoder.
constexpr DWORD kMaxChannels = 8;
constexpr DWORD kMaxSampleRate = 384000;

void FreeCommand(const MSG& message) {
  if (message.message == kCmdOpenFile) delete[] reinterpret_cast<WCHAR*>(message.wParam);
  if (message.message == kCmdOpenStreamByName) delete[] reinterpret_cast<WCHAR*>(message.lParam);
}

DWORD NowTicks() {
  const DWORD now = GetTickCount();
  return now != 0 ? now : 1;  // 0 means "not started"
}

// A decoder's format, checked and with its derived fields recomputed.
bool NormalisedFormat(const WAVEFORMATEX& in, WAVEFORMATEX* out) {
  if (in.nChannels == 0 || in.nChannels > kMaxChannels) return false;
  if (in.wBitsPerSample != 8 && in.wBitsPerSample != 16) return false;
  if (in.nSamplesPerSec == 0 || in.nSamplesPerSec > kMaxSampleRate) return false;
  *out = in;
  out->wFormatTag = WAVE_FORMAT_PCM;
  out->nBlockAlign = static_cast<WORD>(in.nChannels * in.wBitsPerSample / 8);
  out->nAvgBytesPerSec = in.nSamplesPerSec * out->nBlockAlign;
  out->cbSize = 0;
  return true;
}

AudioBuffer* AsBuffer(WAVEHDR* header) { return reinterpret_cast<AudioBuffer*>(header); }

}  // namespace

Player* CreateWavePlayer() { return new (std::nothrow) WavePlayer(); }

WavePlayer::WavePlayer() : m_info{}, m_device(this) {
  InitializeCriticalSection(&m_proxyLock);
  InitializeCriticalSection(&m_stateLock);
  InitializeCriticalSection(&m_skipLock);
  InitializeCriticalSection(&m_callbackLock);
  m_proxy.SetLock(&m_proxyLock);
}

WavePlayer::~WavePlayer() {
  m_device.Shutdown();
  if (m_registry != nullptr) m_registry->Release();
  if (m_skip != nullptr) m_skip->Release();
  if (m_chainTail != nullptr) m_chainTail->Release();
  m_proxy.SetLock(nullptr);
  DeleteCriticalSection(&m_callbackLock);
  DeleteCriticalSection(&m_skipLock);
  DeleteCriticalSection(&m_stateLock);
  DeleteCriticalSection(&m_proxyLock);
}

// ---- Reference count and set-up --------------------------------------------

LONG WavePlayer::AddRef() { return InterlockedIncrement(&m_refCount); }

LONG WavePlayer::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count != 0) return count;
  if (m_worker != nullptr) {
    // The worker handles the close before the quit.
    Post(kCmdClose, 0, 0);
    StopWorker();
  } else {
    DoClose();
  }
  delete this;
  return 0;
}

BOOL WavePlayer::Init(CodecRegistry* registry, BOOL threaded) {
  if (registry == nullptr) return FALSE;
  if (m_registry != nullptr) m_registry->Release();
  m_registry = registry;
  m_volume = -1;
  if (!threaded) {
    StopWorker();
    return TRUE;
  }
  return StartWorker() ? TRUE : FALSE;
}

bool WavePlayer::StartWorker() {
  if (m_worker != nullptr) return true;
  if ((m_state & kPlayerOpen) != 0) return false;
  m_openCancel.Reset();
  m_workerStarted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (m_workerStarted == nullptr || !m_sync.Init()) {
    StopWorker();
    return false;
  }
  m_worker = CreateThread(nullptr, 0, WorkerMain, this, 0, &m_workerId);
  if (m_worker == nullptr) {
    StopWorker();
    return false;
  }
  // The worker signals once its message queue exists, so posts cannot fail
  // for want of it.
  if (WaitForSingleObject(m_workerStarted, kWorkerStartWaitMs) != WAIT_OBJECT_0) {
    StopWorker();
    return false;
  }
  return true;
}

// The worker is waited for to its end, never given up: a thread left
// running would go on using the player after it is gone. An open that
// waits on its source is what could hold it; that open is ended.
void WavePlayer::StopWorker() {
  if (m_worker != nullptr) {
    m_openCancel.Cancel();
    PostThreadMessageW(m_workerId, WM_QUIT, 0, 0);
    WaitForSingleObject(m_worker, INFINITE);
    CloseHandle(m_worker);
  }
  m_worker = nullptr;
  m_workerId = 0;
  if (m_workerStarted != nullptr) CloseHandle(m_workerStarted);
  m_workerStarted = nullptr;
}

// ---- Worker ----------------------------------------------------------------

DWORD WINAPI WavePlayer::WorkerMain(void* self) {
  static_cast<WavePlayer*>(self)->WorkerLoop();
  return 0;
}

void WavePlayer::WorkerLoop() {
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  SetEvent(m_workerStarted);
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    bool quitSeen = false;
    if (message.message != kCmdClose) TakeQueuedClose(&message, &quitSeen);
    Execute(message);
    if (quitSeen) break;
  }
}

// A close queued behind other commands makes them moot: the message in hand
// and everything queued before the first close are dropped, and the close
// takes the place of the message in hand.
bool WavePlayer::TakeQueuedClose(MSG* inHand, bool* quitSeen) {
  MSG queued;
  if (!PeekMessageW(&queued, nullptr, kCmdClose, kCmdClose, PM_NOREMOVE)) return false;
  FreeCommand(*inHand);
  while (PeekMessageW(&queued, nullptr, 0, 0, PM_REMOVE)) {
    if (queued.message == kCmdClose) break;
    if (queued.message == WM_QUIT) *quitSeen = true;
    FreeCommand(queued);
  }
  *inHand = queued;
  return true;
}

void WavePlayer::Execute(const MSG& message) {
  switch (message.message) {
    case kCmdOpenFile: {
      WCHAR* path = reinterpret_cast<WCHAR*>(message.wParam);
      const BOOL result = SourceOpen() ? FALSE : DoOpenFile(path);
      delete[] path;
      Report(kPlayerEventOpen, result, 0);
      break;
    }
    case kCmdOpenStreamByName: {
      WCHAR* name = reinterpret_cast<WCHAR*>(message.lParam);
      const BOOL result = SourceOpen() ? FALSE : DoOpenStreamByName(reinterpret_cast<Stream*>(message.wParam), name);
      delete[] name;
      Report(kPlayerEventOpen, result, 0);
      break;
    }
    case kCmdOpenStreamWithDecoder:
      Report(kPlayerEventOpen,
             SourceOpen() ? FALSE
                          : DoOpenStreamWithDecoder(reinterpret_cast<Stream*>(message.wParam),
                                                    reinterpret_cast<Decoder*>(message.lParam)),
             0);
      break;
    case kCmdClose: Report(kPlayerEventClose, DoClose(), 0); break;
    case kCmdPlay: Report(kPlayerEventPlay, DoPlay(), 0); break;
    case kCmdStop: Report(kPlayerEventStopOrEnd, DoStop(), 0); break;
    case kCmdPause: Report(kPlayerEventPause, DoPause(), 0); break;
    case kCmdFastForward: {
      const bool on = message.wParam != 0;
      Report(kPlayerEventFastForward, DoFastForward(on), on);
      break;
    }
    case kCmdRewind: {
      const bool on = message.wParam != 0;
      Report(kPlayerEventRewind, DoRewind(on), on);
      break;
    }
    case kCmdSeek: Report(kPlayerEventSeek, DoSeek(static_cast<DWORD>(message.wParam)), 0); break;
    case kCmdSync: m_sync.Answer(static_cast<DWORD>(message.wParam)); break;
    default: break;
  }
}

BOOL WavePlayer::Post(UINT command, WPARAM wParam, LPARAM lParam) {
  return m_worker != nullptr && PostThreadMessageW(m_workerId, command, wParam, lParam);
}

void WavePlayer::Report(int code, int result, int arg) {
  PlayerCallback callback;
  void* user;
  {
    device::ScopedLock hold(&m_callbackLock);
    callback = m_callback;
    user = m_callbackUser;
  }
  if (callback != nullptr) callback(this, code, result, arg, user);
}

DWORD WavePlayer::GetState(BOOL noSync) {
  // On the worker itself (a callback) every earlier command has run.
  if (noSync || m_worker == nullptr || GetCurrentThreadId() == m_workerId) return m_state;
  return m_sync.Ask([this](DWORD sequence) { return PostThreadMessageW(m_workerId, kCmdSync, sequence, 0) != FALSE; },
                    [this] { return static_cast<DWORD>(m_state); });
}

// ---- Public commands -------------------------------------------------------

BOOL WavePlayer::OpenFile(const WCHAR* pathOrUrl) {
  if (pathOrUrl == nullptr) return FALSE;
  if (m_worker == nullptr) return SourceOpen() ? FALSE : DoOpenFile(pathOrUrl);
  WCHAR* copy = CopyText(pathOrUrl);
  if (copy == nullptr) return FALSE;
  if (Post(kCmdOpenFile, reinterpret_cast<WPARAM>(copy), 0)) return TRUE;
  delete[] copy;
  return FALSE;
}

BOOL WavePlayer::OpenStreamByName(Stream* stream, const WCHAR* fileName) {
  if (stream == nullptr || fileName == nullptr) return FALSE;
  if (m_worker == nullptr) return SourceOpen() ? FALSE : DoOpenStreamByName(stream, fileName);
  WCHAR* copy = CopyText(fileName);
  if (copy == nullptr) return FALSE;
  if (Post(kCmdOpenStreamByName, reinterpret_cast<WPARAM>(stream), reinterpret_cast<LPARAM>(copy))) return TRUE;
  delete[] copy;
  return FALSE;
}

BOOL WavePlayer::OpenStreamWithDecoder(Stream* stream, Decoder* decoder) {
  if (stream == nullptr || decoder == nullptr) return FALSE;
  if (m_worker == nullptr) return SourceOpen() ? FALSE : DoOpenStreamWithDecoder(stream, decoder);
  return Post(kCmdOpenStreamWithDecoder, reinterpret_cast<WPARAM>(stream), reinterpret_cast<LPARAM>(decoder));
}

BOOL WavePlayer::Play() { return m_worker != nullptr ? Post(kCmdPlay, 0, 0) : DoPlay(); }
BOOL WavePlayer::Pause() { return m_worker != nullptr ? Post(kCmdPause, 0, 0) : DoPause(); }
BOOL WavePlayer::Stop() { return m_worker != nullptr ? Post(kCmdStop, 0, 0) : DoStop(); }
BOOL WavePlayer::Seek(DWORD ms) { return m_worker != nullptr ? Post(kCmdSeek, ms, 0) : DoSeek(ms); }

BOOL WavePlayer::FastForward(BOOL on) {
  return m_worker != nullptr ? Post(kCmdFastForward, on != 0, 0) : DoFastForward(on != 0);
}

BOOL WavePlayer::Rewind(BOOL on) { return m_worker != nullptr ? Post(kCmdRewind, on != 0, 0) : DoRewind(on != 0); }

// ---- Queries and settings --------------------------------------------------

AudioFilter* WavePlayer::HoldSkip() {
  device::ScopedLock hold(&m_skipLock);
  if (m_skip != nullptr) m_skip->AddRef();
  return m_skip;
}

DWORD WavePlayer::ScaledElapsed() {
  const DWORD start = m_trickStart;
  if (start == 0) return 0;
  DWORD elapsed = GetTickCount() - start;
  if (AudioFilter* skip = HoldSkip()) {
    DWORD keep = 0, every = 0;
    skip->Control(kSkipGetRatio, reinterpret_cast<UINT_PTR>(&keep), reinterpret_cast<UINT_PTR>(&every));
    skip->Release();
    if (keep != 0) {
      const unsigned long long scaled = static_cast<unsigned long long>(elapsed) * every / keep;
      elapsed = scaled > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(scaled);
    }
  }
  return elapsed;
}

DWORD WavePlayer::GetPosition() {
  const double position = m_positionMs;
  const DWORD base = position <= 0 ? 0 : static_cast<DWORD>(position);
  if (m_trickStart == 0) return base;
  const DWORD elapsed = ScaledElapsed();
  if ((m_state & kPlayerModeMask) == kPlayerRewinding) return elapsed >= base ? 0 : base - elapsed;
  const unsigned long long ahead = static_cast<unsigned long long>(base) + elapsed;
  const DWORD duration = m_durationMs;
  return ahead > duration ? duration : static_cast<DWORD>(ahead);
}

BOOL WavePlayer::GetDecoder(Decoder** out) {
  if (out == nullptr) return FALSE;
  *out = &m_proxy;
  return TRUE;
}

BOOL WavePlayer::SetFilter(AudioFilter* chainTail) {
  if (chainTail == nullptr) return FALSE;
  LockState();
  // Walk to the chain's head; every step hands out a reference.
  AudioFilter* head = chainTail;
  head->AddRef();
  for (;;) {
    AudioFilter* upstream = nullptr;
    head->GetUpstream(&upstream);
    if (upstream == nullptr) break;
    head->Release();
    head = upstream;
  }
  if (m_skip != nullptr && head != m_skip) {
    m_skip->AddRef();
    head->SetUpstream(m_skip);
  }
  head->Release();
  if (m_chainTail != nullptr) m_chainTail->Release();
  m_chainTail = chainTail;
  UnlockState();
  return TRUE;
}

BOOL WavePlayer::GetCallback(PlayerCallback* function, void** user) {
  if (function == nullptr || user == nullptr) return FALSE;
  device::ScopedLock hold(&m_callbackLock);
  *function = m_callback;
  *user = m_callbackUser;
  return TRUE;
}

BOOL WavePlayer::SetCallback(PlayerCallback function, void* user) {
  device::ScopedLock hold(&m_callbackLock);
  m_callback = function;
  m_callbackUser = user;
  return TRUE;
}

BOOL WavePlayer::Reserved() { return FALSE; }

int WavePlayer::GetBufferInfo(int which) {
  if (which == kPlayerBufferMs) return kBufferMs;
  if (which == kPlayerBufferCount) return WaveOutDevice::kBufferCount;
  return 0;
}

BOOL WavePlayer::SetVolume(DWORD volume) {
  LockState();
  m_volume = static_cast<LONG>(volume & 0xFFFF);
  m_device.SetVolume(static_cast<DWORD>(m_volume));
  UnlockState();
  return TRUE;
}

// ---- Opening and closing ---------------------------------------------------

BOOL WavePlayer::DoOpenFile(const WCHAR* path) {
  TheErrorStack->Clear();
  Stream* stream = nullptr;
  if (OpenReadStream(&stream, path, kSourceBlockBytes, kSourceRingBytes, TRUE, &m_openCancel) != 0) {
    const bool exists = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    TheErrorStack->PushCodeText(__FILE__, __LINE__, exists ? IDS_ERR_OPEN_FILE : IDS_ERR_FILE_MISSING, u"%s", path);
    return FALSE;
  }
  // The decoder's first reads wait on the source too.
  const bool opened = m_openCancel.Watch(stream) && DoOpenStreamByName(stream, path);
  (void)m_openCancel.Watch(nullptr);
  if (!opened) {
    stream->Release();
    return FALSE;
  }
  m_ownsStream = true;
  return TRUE;
}

BOOL WavePlayer::DoOpenStreamByName(Stream* stream, const WCHAR* name) {
  TheErrorStack->Clear();
  Decoder* decoder = nullptr;
  if (m_registry == nullptr || !m_registry->CreateDecoder(&decoder, name, nullptr) || decoder == nullptr) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_NO_DECODER, u"%s", name);
    return FALSE;
  }
  m_stream = stream;
  m_ownsStream = false;
  m_proxy.SetTarget(decoder);
  m_ownsDecoder = true;
  if (OpenWithTarget()) return TRUE;
  m_proxy.Release();
  m_ownsDecoder = false;
  m_stream = nullptr;
  return FALSE;
}

BOOL WavePlayer::DoOpenStreamWithDecoder(Stream* stream, Decoder* decoder) {
  TheErrorStack->Clear();
  m_stream = stream;
  m_ownsStream = false;
  m_proxy.SetTarget(decoder);
  m_ownsDecoder = false;
  if (OpenWithTarget()) return TRUE;
  m_proxy.SetTarget(nullptr);
  m_stream = nullptr;
  return FALSE;
}

BOOL WavePlayer::OpenWithTarget() {
  MediaInfo info;
  memset(&info, 0, sizeof info);
  WAVEFORMATEX format;
  if (!m_proxy.Open(m_stream, &info) || !NormalisedFormat(info.format, &format)) {
    TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_OPEN_DECODER);
    return FALSE;
  }
  info.format = format;
  AudioFilter* skip = nullptr;
  CreateSkipFilter(&skip);
  if (skip == nullptr || !skip->Open(&format)) {
    if (skip != nullptr) skip->Release();
    TheErrorStack->Push(__FILE__, __LINE__);
    return FALSE;
  }
  LockState();
  m_info = info;
  m_durationMs = info.durationMs;
  m_outputByteRate = format.nAvgBytesPerSec;
  // A reopened player starts a new chain: the previous source's filters go.
  AudioFilter* previousSkip;
  {
    device::ScopedLock hold(&m_skipLock);
    previousSkip = m_skip;
    m_skip = skip;
  }
  if (previousSkip != nullptr) previousSkip->Release();
  if (m_chainTail != nullptr) m_chainTail->Release();
  skip->AddRef();
  m_chainTail = skip;
  m_positionMs = 0;
  m_seekWhilePaused = false;
  m_trickStart = 0;
  m_reachedEnd = false;
  m_endPending = false;
  m_state = kPlayerOpen | kPlayerStopped;
  UnlockState();
  return TRUE;
}

void WavePlayer::ReleaseSourceLocked() {
  if (m_ownsDecoder)
    m_proxy.Release();
  else
    m_proxy.SetTarget(nullptr);
  m_ownsDecoder = false;
  if (m_ownsStream && m_stream != nullptr) m_stream->Release();
  m_stream = nullptr;
  m_ownsStream = false;
  m_trickStart = 0;
  m_state = 0;
}

BOOL WavePlayer::DoClose() {
  TheErrorStack->Clear();
  // The device's refill may hold the state lock while it waits for a source
  // that went silent (a stalled server): its read is ended first, so the
  // close does not wait out the silence. Opens and closes run on this
  // thread alone, so the source cannot change meanwhile.
  if (m_ownsStream && m_stream != nullptr) m_stream->Query(kStreamQueryAbortRead, 0);
  LockState();
  if (IsOpenLocked()) {
    if (ModeLocked() != kPlayerStopped) {
      m_noRefill = true;
      CloseOutputLocked();
      m_noRefill = false;
    }
    ReleaseSourceLocked();
  }
  UnlockState();
  // A state query whose request this close dropped is waiting.
  m_sync.Answer(0);
  return TRUE;
}

// ---- Output ----------------------------------------------------------------

// The device waits for its thread, which may wait for the state lock.
void WavePlayer::CloseOutputLocked() {
  UnlockState();
  m_device.Close();
  LockState();
}

void WavePlayer::ResetAndRestartOutputLocked() {
  UnlockState();
  m_device.Reset();
  m_device.Restart();
  LockState();
}

bool WavePlayer::ReadDecoded(AudioBuffer* buffer) {
  const DWORD capacity = buffer->capacity;
  if (!m_proxy.Read(buffer)) return false;
  // A decoder's lengths are not trusted: never beyond what it was given,
  // and whole frames only.
  DWORD length = buffer->length > capacity ? capacity : buffer->length;
  length -= length % m_info.format.nBlockAlign;
  buffer->length = length;
  // Success with nothing in it would cycle empty buffers forever.
  return length != 0;
}

BOOL WavePlayer::OpenOutputLocked() {
  WAVEFORMATEX format;
  m_chainTail->GetOutFormat(&format);
  m_outputByteRate = format.nAvgBytesPerSec;
  DWORD allocation = static_cast<DWORD>(static_cast<unsigned long long>(m_outputByteRate) * kBufferMs / 1000);
  const UINT_PTR decodeSize = m_chainTail->Control(kFilterInputBytes, allocation, 0);
  if (decodeSize > allocation) allocation = decodeSize > 0xFFFFFFFFu ? 0 : static_cast<DWORD>(decodeSize);
  if (allocation == 0 || decodeSize == 0 || !m_device.Open(&format, allocation)) {
    TheErrorStack->Clear();
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_OPEN_SOUND_DEVICE, u"%d Hz, %d bit, %d ch",
                                static_cast<int>(format.nSamplesPerSec), static_cast<int>(format.wBitsPerSample),
                                static_cast<int>(format.nChannels));
    return FALSE;
  }
  m_allocation = m_device.BufferBytes();
  m_decodeSize = static_cast<DWORD>(decodeSize);
  if (m_volume != -1) m_device.SetVolume(static_cast<DWORD>(m_volume));
  return TRUE;
}

BOOL WavePlayer::PrefillLocked() {
  TheErrorStack->Clear();
  m_reachedEnd = false;
  m_endPending = false;
  // Whatever is queued from here on comes from the decoder's position, so no
  // earlier paused seek is left to apply (a stop may have ended its output).
  m_seekWhilePaused = false;
  for (int index = 0; index < WaveOutDevice::kBufferCount; ++index) {
    WAVEHDR* header = m_device.Header(index);
    AudioBuffer* buffer = AsBuffer(header);
    buffer->capacity = m_decodeSize;
    buffer->length = 0;
    if (!ReadDecoded(buffer)) {
      if (index == 0) {
        CloseOutputLocked();
        return FALSE;
      }
      buffer->length = 0;  // the second buffer goes on empty; the end follows
    }
    buffer->capacity = m_allocation;
    const bool filtered = buffer->length == 0 || m_chainTail->Process(buffer);
    if (!filtered || !m_device.Write(buffer->length > m_allocation ? m_allocation : buffer->length, index)) {
      if (!filtered) TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_PLAYBACK_FILTERING);
      // Whatever was queued goes back, and the output ends as after a stop.
      CloseOutputLocked();
      return FALSE;
    }
  }
  SetModeLocked(kPlayerPlaying);
  return TRUE;
}

BOOL WavePlayer::OnBufferDone(WAVEHDR* header, DWORD bufferBytes) {
  LockState();
  if (m_seekWhilePaused) {
    // A buffer that finished just before the pause can come back after the
    // seek: it must not move the position the seek set, nor take audio from
    // the sought place that play would then discard with the queue.
    UnlockState();
    return FALSE;
  }
  if (m_outputByteRate != 0) {
    double played = static_cast<double>(bufferBytes) * 1000.0 / m_outputByteRate;
    // While fast-forwarding a buffer holds every/keep times its length of
    // the source.
    if (ModeLocked() == kPlayerFastForwarding && m_skip != nullptr) {
      DWORD keep = 0, every = 0;
      m_skip->Control(kSkipGetRatio, reinterpret_cast<UINT_PTR>(&keep), reinterpret_cast<UINT_PTR>(&every));
      if (keep != 0) played = played * every / keep;
    }
    m_positionMs = m_positionMs + played;
  }
  BOOL refill = FALSE;
  if (!m_noRefill) {
    AudioBuffer* buffer = AsBuffer(header);
    buffer->capacity = m_decodeSize;
    buffer->length = 0;
    if (ReadDecoded(buffer)) {
      buffer->capacity = m_allocation;
      if (m_chainTail->Process(buffer)) {
        refill = TRUE;
        header->dwBufferLength = buffer->length > m_allocation ? m_allocation : buffer->length;
      } else {
        TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_PLAYBACK_FILTERING);
      }
    } else if (m_endPending || m_device.QueuedCount() == 0) {
      // The other buffer has played too (or there is none left): the
      // output ends after this one.
      m_endPending = false;
      m_reachedEnd = true;
      m_device.Close();
    } else {
      m_endPending = true;
    }
    // A dropped buffer with none left playing would stall the output.
    if (!refill && !m_reachedEnd && m_device.QueuedCount() == 0 && m_device.IsOpen()) m_device.Close();
  }
  UnlockState();
  return refill;
}

void WavePlayer::OnDeviceEnd() {
  LockState();
  m_proxy.Control(kDecoderOutputEnded, 0, 0);
  // The shown position goes to 0, and so does the decoder, so that the next
  // play starts where the position says.
  m_proxy.Seek(0, kPositionMilliseconds);
  m_trickStart = 0;
  m_positionMs = 0;
  if (m_skip != nullptr) m_skip->Control(kFilterBypass, 1, 0);
  SetModeLocked(kPlayerStopped);
  m_endPending = false;
  const int reachedEnd = m_reachedEnd ? 1 : 0;
  UnlockState();
  Report(kPlayerEventStopOrEnd, TRUE, reachedEnd);
}

// ---- Transport -------------------------------------------------------------

BOOL WavePlayer::DoPlay() {
  TheErrorStack->Clear();
  LockState();
  BOOL result = FALSE;
  if (IsOpenLocked()) {
    const DWORD mode = ModeLocked();
    if (mode == kPlayerPlaying)
      result = TRUE;
    else if (mode == kPlayerPaused || mode == kPlayerStopped)
      result = PlayLocked();
  }
  UnlockState();
  return result;
}

BOOL WavePlayer::PlayLocked() {
  if (ModeLocked() == kPlayerPaused) {
    if (m_seekWhilePaused) {
      // The queued audio is from before the seek.
      ResetAndRestartOutputLocked();
      return PrefillLocked();
    }
    if (!m_device.Restart()) return FALSE;
    SetModeLocked(kPlayerPlaying);
    return TRUE;
  }
  if (!OpenOutputLocked()) return FALSE;
  return PrefillLocked();
}

BOOL WavePlayer::DoPause() {
  TheErrorStack->Clear();
  LockState();
  BOOL result = FALSE;
  if (IsOpenLocked()) {
    const DWORD mode = ModeLocked();
    if (mode == kPlayerPaused) {
      result = TRUE;
    } else if (mode == kPlayerPlaying && m_device.Pause()) {
      SetModeLocked(kPlayerPaused);
      result = TRUE;
    }
  }
  UnlockState();
  return result;
}

BOOL WavePlayer::DoStop() {
  TheErrorStack->Clear();
  LockState();
  BOOL result = FALSE;
  if (IsOpenLocked()) {
    const DWORD mode = ModeLocked();
    if (mode == kPlayerStopped) {
      SeekLocked(0);
      result = TRUE;
    } else if (mode == kPlayerPlaying || mode == kPlayerPaused) {
      m_noRefill = true;
      CloseOutputLocked();  // the device thread reports the end
      m_noRefill = false;
      result = TRUE;
    }
  }
  UnlockState();
  return result;
}

BOOL WavePlayer::SeekLocked(DWORD ms) {
  if (!IsOpenLocked()) return FALSE;
  m_positionMs = ms;
  const BOOL result = m_proxy.Seek(ms, kPositionMilliseconds) >= 0;
  if (ModeLocked() == kPlayerPaused) m_seekWhilePaused = true;
  return result;
}

BOOL WavePlayer::DoSeek(DWORD ms) {
  TheErrorStack->Clear();
  LockState();
  const BOOL result = SeekLocked(ms);
  UnlockState();
  return result;
}

BOOL WavePlayer::DoFastForward(bool on) {
  TheErrorStack->Clear();
  LockState();
  BOOL result = FALSE;
  const DWORD mode = ModeLocked();
  if (!IsOpenLocked()) {
    result = FALSE;
  } else if (mode == kPlayerFastForwarding && on) {
    result = TRUE;
  } else if (mode != kPlayerFastForwarding && !on) {
    result = TRUE;
    if (m_trickStart != 0) {
      // Fast-forward started while paused or stopped: go where it got to.
      const unsigned long long target = static_cast<unsigned long long>(GetPosition());
      m_trickStart = 0;
      result = SeekLocked(static_cast<DWORD>(target));
    }
  } else if (on && (mode == kPlayerPaused || mode == kPlayerStopped)) {
    m_trickStart = NowTicks();
    result = TRUE;
  } else if (on && mode == kPlayerRewinding) {
    result = FALSE;
  } else {
    // On while playing, or off while fast-forwarding: the queued audio goes
    // and the source plays on, skipped or not, from where it was read to.
    m_trickStart = 0;
    ResetAndRestartOutputLocked();
    m_positionMs = m_proxy.GetPosition(kPositionMilliseconds);
    m_skip->Control(kFilterBypass, on ? 0 : 1, 0);
    result = PrefillLocked();
    if (result && on) SetModeLocked(kPlayerFastForwarding);
  }
  UnlockState();
  return result;
}

BOOL WavePlayer::DoRewind(bool on) {
  TheErrorStack->Clear();
  LockState();
  BOOL result = IsOpenLocked() ? TRUE : FALSE;
  const DWORD mode = ModeLocked();
  if (!IsOpenLocked()) {
    result = FALSE;
  } else if (on && mode == kPlayerRewinding) {
    result = TRUE;
  } else if (on) {
    if (mode == kPlayerFastForwarding || (mode == kPlayerPlaying && !m_device.Pause())) {
      result = FALSE;
    } else {
      // No sound while rewinding: the device stays paused.
      m_rewindSavedMode = mode;
      m_trickStart = NowTicks();
      SetModeLocked(kPlayerRewinding);
      result = TRUE;
    }
  } else if (mode == kPlayerRewinding) {
    const DWORD target = GetPosition();
    SetModeLocked(kPlayerPaused);
    result = SeekLocked(target);
    m_trickStart = 0;
    if (m_rewindSavedMode == kPlayerPlaying) {
      result = PlayLocked();
    } else {
      SetModeLocked(m_rewindSavedMode);
      if (m_rewindSavedMode == kPlayerStopped) m_seekWhilePaused = false;
    }
  }
  UnlockState();
  return result;
}
