#include "audio/recorder/WaveRecorder.h"

#include <new>

#include <vocel/scopedlock.h>

#include "audio/codecs/CodecRegistry.h"
#include "audio/codecs/NullEncoder.h"
#include "audio/recorder/RecordingRepair.h"
#include "audio/recorder/RecordingsInProgress.h"
#include "audio/streams/StreamFactory.h"
#include "foundation/ErrorStack.h"
#include "foundation/GeneralHelpers.h"
#include "resources/resource.h"

namespace {

constexpr DWORD kWriterBufferBytes = 32768;
constexpr DWORD kCaptureMs = 100;
// The writer's buffer goes to the file at least this often, in audio time:
// a crash or a pulled card loses what was still in it. With the encoder's
// own lag (an Ogg page is cut at least every second) a recording is on disk
// up to two seconds before its end.
constexpr DWORD kFlushEveryMs = 250;
// What the system holds of the file goes to the medium this often: a power
// cut loses what the system had not written yet. Rarer than the flush
// above, since each waits for the medium.
constexpr DWORD kSyncEveryMs = 2000;

void PushGeneric(int line) { TheErrorStack->Push(__FILE__, line); }

// The messages a failed write has already left on the stack.
bool IsWriteFailure(DWORD code) {
  return code == IDS_ERR_ENCODE || code == IDS_ERR_CARD_REMOVED || code == IDS_ERR_CARD_REMOVED_EMPTY;
}

void CreateMessageQueue() {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// Bytes of 100 ms, rounded up to a whole frame.
DWORD CaptureBytes(const WAVEFORMATEX& format) {
  const DWORD align = format.nBlockAlign;
  const DWORD bytes = format.nSamplesPerSec * align * kCaptureMs / 1000;
  return (bytes + align - 1) / align * align;
}

// The recording's name may have been claimed for it already: an empty
// hidden file made exclusively by whoever named the recording. Such a file
// is taken over; anything else at the path is left alone.
HANDLE TakeOverClaimedFile(const WCHAR* path) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_HIDDEN) ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return file;
  DWORD high = 0;
  if (GetFileSize(file, &high) != 0 || high != 0) {
    CloseHandle(file);
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

// The copies a posted open carries to the worker.
struct WaveRecorder::OpenBlock {
  WCHAR* path;
  WCHAR* encoderName;
  FormatBlock format;
  DWORD maxMs;
};

BOOL CreateRecorder(Recorder** out) {
  if (!out)
    return FALSE;
  WaveRecorder* recorder = new (std::nothrow) WaveRecorder();
  *out = recorder;
  if (!recorder)
    return FALSE;
  recorder->AddRef();
  return TRUE;
}

WaveRecorder::WaveRecorder() : m_input(this) {
  InitializeCriticalSection(&m_proxyLock);
  InitializeCriticalSection(&m_stateLock);
  m_encoder.SetLock(&m_proxyLock);
}

WaveRecorder::~WaveRecorder() {
  if (HasWorker()) {
    if (!PostThreadMessageW(m_workerThreadId, kCmdClose, 0, 0)) {
      StopWorker();
      (void)DoClose();
    }
    StopWorker();
  } else {
    (void)DoClose();
  }
  // A device that would not close, or a worker that had to be stopped: end
  // the threads and still finish what was recorded.
  m_input.Shutdown();
  {
    device::ScopedLock hold(&m_stateLock);
    if (m_state.load() != kRecorderStateClosed)
      (void)FinishFile();
  }
  if (m_workerStarted)
    CloseHandle(m_workerStarted);
  if (m_chain)
    m_chain->Release();
  if (m_registry)
    m_registry->Release();
  DeleteCriticalSection(&m_stateLock);
  DeleteCriticalSection(&m_proxyLock);
}

// ---- Public operations ----

BOOL WaveRecorder::Open(const RecordParams* params, CodecRegistry* registry, BOOL threaded) {
  if (!params || !params->format || !registry)
    return FALSE;
  {
    // The worker uses the registry under this lock while it opens.
    device::ScopedLock hold(&m_stateLock);
    if (m_registry)
      m_registry->Release();
    m_registry = registry;
  }
  if (!threaded) {
    if (HasWorker())
      StopWorker();
    if (m_state.load() != kRecorderStateClosed) {
      PushGeneric(__LINE__);
      return FALSE;
    }
    return DoOpen(params->path, params->encoderName, *params->format, params->maxMs);
  }
  if (!HasWorker()) {
    if (m_state.load() != kRecorderStateClosed || !StartWorker()) {
      PushGeneric(__LINE__);
      return FALSE;
    }
  }
  OpenBlock* block = new (std::nothrow) OpenBlock{nullptr, nullptr, *params->format, params->maxMs};
  if (!block)
    return FALSE;
  block->path = CopyText(params->path);
  block->encoderName = CopyText(params->encoderName);
  const bool copied = (block->path || !params->path) && (block->encoderName || !params->encoderName);
  if (!copied || !PostThreadMessageW(m_workerThreadId, kCmdOpen, reinterpret_cast<WPARAM>(block), 0)) {
    delete[] block->path;
    delete[] block->encoderName;
    delete block;
    return FALSE;
  }
  return TRUE;
}

BOOL WaveRecorder::Start() {
  return HasWorker() ? PostThreadMessageW(m_workerThreadId, kCmdStart, 0, 0) : DoStart();
}

BOOL WaveRecorder::Pause() {
  return HasWorker() ? PostThreadMessageW(m_workerThreadId, kCmdPause, 0, 0) : DoPause();
}

BOOL WaveRecorder::Preallocate(DWORD bytes) {
  return HasWorker() ? PostThreadMessageW(m_workerThreadId, kCmdPreallocate, bytes, 0) : DoPreallocate(bytes);
}

DWORD WaveRecorder::GetRecordedMs() { return m_recordedMs.load(std::memory_order_relaxed); }

DWORD WaveRecorder::GetBytesWritten() { return m_bytesWritten.load(std::memory_order_relaxed); }

WORD WaveRecorder::GetLoadPercent() { return m_loadPercent.load(std::memory_order_relaxed); }

DWORD WaveRecorder::GetState(BOOL noSync) {
  // The worker asking itself would wait for its own answer.
  if (noSync || !HasWorker() || GetCurrentThreadId() == m_workerThreadId)
    return m_state.load();
  return m_sync.Ask(
      [this](DWORD sequence) { return PostThreadMessageW(m_workerThreadId, kCmdSynchronise, sequence, 0) != FALSE; },
      [this] { return m_state.load(); });
}

BOOL WaveRecorder::GetEncoder(Encoder** out) {
  if (!out)
    return FALSE;
  m_encoder.AddRef();
  *out = &m_encoder;
  return TRUE;
}

void WaveRecorder::SetFilter(AudioFilter* tail) {
  device::ScopedLock hold(&m_stateLock);
  if (m_chain)
    m_chain->Release();
  m_chain = tail;
}

BOOL WaveRecorder::SetCallback(RecorderCallback callback, void* user) {
  device::ScopedLock hold(&m_stateLock);
  m_callback = callback;
  m_callbackUser = user;
  return TRUE;
}

DWORD WaveRecorder::GetCapturedMs() { return m_capturedMs.load(std::memory_order_relaxed); }

BOOL WaveRecorder::Reserved12() { return FALSE; }

LONG WaveRecorder::AddRef() { return InterlockedIncrement(&m_refCount); }

LONG WaveRecorder::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0)
    delete this;
  return count;
}

// ---- Open ----

BOOL WaveRecorder::DoOpen(const WCHAR* path, const WCHAR* encoderName, const FormatBlock& format, DWORD maxMs) {
  TheErrorStack->Clear();
  device::ScopedLock hold(&m_stateLock);
  if (m_state.load() != kRecorderStateClosed)
    return FALSE;
  // Counters first: a failed open deletes its file only while recordedMs is 0.
  m_recordedMs = 0;
  m_capturedBytes = 0;
  m_capturedMs = 0;
  m_flushedMs = 0;
  m_syncedMs = 0;
  m_loadPercent = 0;
  m_bytesWritten = 0;
  m_headerBytes = 0;
  m_allocation = 0;
  m_maxMs = maxMs;
  m_failed = false;
  m_encoderOpened = false;
  m_format = format;
  // The stored block align and byte rate are never trusted.
  m_format.format.nBlockAlign = static_cast<WORD>(m_format.format.wBitsPerSample * m_format.format.nChannels / 8);
  m_format.format.nAvgBytesPerSec = m_format.format.nSamplesPerSec * m_format.format.nBlockAlign;
  if (path && !CreateOutput(path))
    return FALSE;
  if (!OpenEncoder(encoderName)) {
    (void)FinishFile();
    return FALSE;
  }
  m_state = kRecorderStateIdle;
  return TRUE;
}

// The file is new and hidden until the recording is finished; others may read it.
BOOL WaveRecorder::CreateOutput(const WCHAR* path) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
    file = TakeOverClaimedFile(path);
    if (file == INVALID_HANDLE_VALUE)
      SetLastError(ERROR_FILE_EXISTS);
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_FILE, u"%s (%d)", path, static_cast<int>(error));
    return FALSE;
  }
  m_path = CopyText(path);
  if (!m_path || OpenWriterOnHandle(&m_output, file, kWriterBufferBytes, 0, nullptr) != 0) {
    PushGeneric(__LINE__);
    CloseHandle(file);
    DeleteFileW(path);
    delete[] m_path;
    m_path = nullptr;
    m_output = nullptr;
    return FALSE;
  }
  // Listed before any audio reaches it. An unlisted recording still goes
  // on: after a crash only a search of the recording folders finds it.
  (void)ListRecording(path);
  return TRUE;
}

BOOL WaveRecorder::OpenEncoder(const WCHAR* encoderName) {
  Encoder* encoder = nullptr;
  if (encoderName) {
    if (!m_registry->CreateEncoder(&encoder, nullptr, encoderName) && encoder) {
      encoder->Release();
      encoder = nullptr;
    }
  } else {
    encoder = CreateNullEncoder();
  }
  if (!encoder) {
    // The name is detail text, not a format.
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_ENCODER, u"%s",
                                encoderName ? encoderName : u"");
    return FALSE;
  }
  m_encoder.SetTarget(encoder);
  // A real encoder writes through the output; without a file only the
  // NullEncoder can work.
  const bool hasOutput = m_output || !encoderName;
  if (!hasOutput || !m_encoder.Open(m_output, &m_format)) {
    TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_OPEN_ENCODER);
    m_encoder.Release();
    return FALSE;
  }
  m_encoderOpened = true;
  m_headerBytes = m_output ? m_output->Tell() : 0;
  return TRUE;
}

// ---- Start, Pause, Preallocate ----

BOOL WaveRecorder::DoStart() {
  TheErrorStack->Clear();
  device::ScopedLock hold(&m_stateLock);
  switch (m_state.load()) {
    case kRecorderStateRecording:
      return TRUE;
    case kRecorderStatePaused:
      // Capture never stopped. What the chain held back came from the
      // paused span, which must not reach the file.
      WalkChain([](AudioFilter* filter) { filter->Control(kFilterDropHeld, 0, 0); });
      m_state = kRecorderStateRecording;
      return TRUE;
    case kRecorderStateIdle:
      break;
    default:
      PushGeneric(__LINE__);
      return FALSE;
  }
  WAVEFORMATEX capture;
  if (!FindCaptureFormat(&capture))
    return FALSE;
  SetCaptureLimit(capture);
  if (!OpenInput(capture))
    return FALSE;
  m_state = kRecorderStateRecording;
  return TRUE;
}

// The limit is kept in whole frames of the capture, rounded up, so the
// captured ms reach it exactly.
void WaveRecorder::SetCaptureLimit(const WAVEFORMATEX& capture) {
  m_captureByteRate = static_cast<unsigned long long>(capture.nSamplesPerSec) * capture.nBlockAlign;
  const unsigned long long frames = (static_cast<unsigned long long>(m_maxMs) * capture.nSamplesPerSec + 999) / 1000;
  m_limitBytes = frames * capture.nBlockAlign;
}

template <typename Visit>
void WaveRecorder::WalkChain(Visit visit) {
  AudioFilter* filter = m_chain;
  if (filter)
    filter->AddRef();
  while (filter) {
    visit(filter);
    AudioFilter* upstream = nullptr;
    filter->GetUpstream(&upstream);
    filter->Release();
    filter = upstream;
  }
}

// The chain's head takes the device's audio; without a chain the encoder does.
BOOL WaveRecorder::FindCaptureFormat(WAVEFORMATEX* out) {
  if (m_chain) {
    WalkChain([out](AudioFilter* filter) { filter->GetInFormat(out); });  // the head's comes last
  } else {
    FormatBlock* format = nullptr;
    m_encoder.GetFormat(&format);
    if (!format) {
      PushGeneric(__LINE__);
      return FALSE;
    }
    *out = format->format;
  }
  // A format without whole frames cannot be captured (and would divide by 0).
  if (out->nBlockAlign == 0 || out->nSamplesPerSec == 0) {
    PushGeneric(__LINE__);
    return FALSE;
  }
  return TRUE;
}

BOOL WaveRecorder::OpenInput(const WAVEFORMATEX& capture) {
  const DWORD size = CaptureBytes(capture);
  // Room for what each filter makes of size bytes, in its own format, so
  // filters that lengthen the audio work in place: a filter behind the one
  // that asks most (a 16-to-8-bit converter behind the voice activation)
  // answers for less.
  m_allocation = size;
  WalkChain([this, size](AudioFilter* filter) {
    const DWORD output = static_cast<DWORD>(filter->Control(kFilterOutputBytes, size, 0));
    if (static_cast<LONG>(output) > static_cast<LONG>(m_allocation))
      m_allocation = output;
  });
  if (!m_input.Open(&capture, m_allocation, size)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_OPEN_INPUT_DEVICE, u"%d Hz, %d bit, %d ch",
                                static_cast<int>(capture.nSamplesPerSec), static_cast<int>(capture.wBitsPerSample),
                                static_cast<int>(capture.nChannels));
    return FALSE;
  }
  if (!m_input.Start()) {
    PushGeneric(__LINE__);
    // The device's end is not the recording's: the recorder stays open.
    m_ignoreDeviceEnd = true;
    (void)m_input.Close();
    m_ignoreDeviceEnd = false;
    return FALSE;
  }
  return TRUE;
}

BOOL WaveRecorder::DoPause() {
  TheErrorStack->Clear();
  device::ScopedLock hold(&m_stateLock);
  switch (m_state.load()) {
    case kRecorderStatePaused:
      return TRUE;
    case kRecorderStateRecording:
      m_state = kRecorderStatePaused;
      return TRUE;
    default:
      PushGeneric(__LINE__);
      return FALSE;
  }
}

BOOL WaveRecorder::DoPreallocate(DWORD bytes) {
  TheErrorStack->Clear();
  device::ScopedLock hold(&m_stateLock);
  if (m_state.load() != kRecorderStateIdle) {
    PushGeneric(__LINE__);
    return FALSE;
  }
  if (bytes == 0)
    return TRUE;
  // Sized on the handle; the writer cuts the file to what was written when
  // it is released. The level monitor has no file to size.
  HANDLE file = m_output ? m_output->GetHandle() : nullptr;
  bool sized = false;
  if (file && file != INVALID_HANDLE_VALUE) {
    const DWORD here = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    LONG high = 0;
    sized = here != INVALID_SET_FILE_POINTER &&
            SetFilePointer(file, static_cast<LONG>(bytes), &high, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
            SetEndOfFile(file);
    if (here != INVALID_SET_FILE_POINTER)
      SetFilePointer(file, static_cast<LONG>(here), nullptr, FILE_BEGIN);
  }
  if (!sized) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_PREPARE_FILE_SIZE, u"Needed size = %d kb",
                                static_cast<int>(bytes >> 10));
    return FALSE;
  }
  return TRUE;
}

// ---- The data path (processing thread) ----

// The limit counts the input, before the chain, so that audio the chain
// drops (the voice activation's silence) counts too: a limited recording
// ends after its span of input also in a quiet room.
DWORD WaveRecorder::TakeCaptured(DWORD bytes) {
  if (m_limitBytes != 0 && bytes > m_limitBytes - m_capturedBytes)
    bytes = static_cast<DWORD>(m_limitBytes - m_capturedBytes);
  m_capturedBytes += bytes;
  const unsigned long long ms = m_capturedBytes * 1000 / m_captureByteRate;
  m_capturedMs = static_cast<DWORD>(ms < 0xFFFFFFFFull ? ms : 0xFFFFFFFFull);
  return bytes;
}

BOOL WaveRecorder::OnData(BYTE* data, DWORD bytes) {
  device::ScopedLock hold(&m_stateLock);
  if (m_failed) {
    (void)m_input.Close();
    return FALSE;
  }
  const DWORD state = m_state.load();
  if (state != kRecorderStateRecording && state != kRecorderStatePaused) {
    m_loadPercent = 0;
    return TRUE;
  }
  const DWORD taken = state == kRecorderStateRecording ? TakeCaptured(bytes) : 0;
  // Only audio that reaches a file may come faster than real time: the level
  // monitor, a paused recording and one at its limit keep real time.
  m_input.SetPaced(!m_output || taken == 0 || LimitReached());
  const DWORD entered = GetTickCount();
  AudioBuffer buffer{data, m_allocation, taken ? taken : bytes};
  if (m_chain && !m_chain->Process(&buffer)) {
    FailBuffer(IDS_ERR_RECORD_FILTERING);
    return FALSE;
  }
  // While paused, and once the limit is reached, the chain still sees every
  // buffer (the level meter moves), but nothing is encoded and no counter
  // grows.
  if (taken == 0) {
    m_loadPercent = 0;
    return TRUE;
  }
  // Counted from the chain's output and the encoder's byte rate, so dropped
  // silence shortens the recording.
  const DWORD byteRate = m_format.format.nAvgBytesPerSec;
  const DWORD ms = byteRate ? static_cast<DWORD>(static_cast<unsigned long long>(buffer.length) * 1000 / byteRate) : 0;
  if (!m_encoder.Encode(&buffer)) {
    FailBuffer(WriteFailureMessage());
    return FALSE;
  }
  m_recordedMs += ms;
  if (m_output && !FlushWhenDue()) {
    FailBuffer(WriteFailureMessage());
    return FALSE;
  }
  if (m_output)
    m_bytesWritten = m_output->Tell();
  m_loadPercent = ms ? static_cast<WORD>((GetTickCount() - entered) * 100 / ms) : 0;
  return TRUE;
}

// A seek makes the writer hand the file what it holds; it fails on a full
// or pulled card. Every kSyncEveryMs the file then goes to the medium.
BOOL WaveRecorder::FlushWhenDue() {
  const DWORD recorded = m_recordedMs.load();
  if (recorded - m_flushedMs < kFlushEveryMs)
    return TRUE;
  m_flushedMs = recorded;
  if (m_output->Seek(0, kSeekFromCurrent) == INVALID_SET_FILE_POINTER)
    return FALSE;
  if (recorded - m_syncedMs < kSyncEveryMs)
    return TRUE;
  m_syncedMs = recorded;
  return FlushFileBuffers(m_output->GetHandle());
}

// A write that fails because the recording's storage card was pulled says
// so, not "check free space": the file waits on the card, and the program
// recovers it once the card is back. With no audio on the card there is
// nothing to wait on (the recovery deletes a file without audio), so it
// says none was made. Asked right after the failing call.
DWORD WaveRecorder::WriteFailureMessage() const {
  const DWORD error = GetLastError();
  if (error == ERROR_NOT_READY || (m_path && !TopFolderExists(m_path)))
    return AudioReachedFile() ? IDS_ERR_CARD_REMOVED : IDS_ERR_CARD_REMOVED_EMPTY;
  return IDS_ERR_ENCODE;
}

// Right after a failed write the writer's position is where the bytes that
// reached the file end: audio did when they go past the encoder's header.
bool WaveRecorder::AudioReachedFile() const {
  return m_recordedMs.load() > 0 && m_output && m_output->Tell() > m_headerBytes;
}

// The recording is not lost: the device closes and the file is finished
// with what was encoded so far.
void WaveRecorder::FailBuffer(DWORD messageId) {
  TheErrorStack->PushCode(__FILE__, __LINE__, messageId);
  m_failed = true;
  (void)m_input.Close();
}

// ---- Close ----

BOOL WaveRecorder::DoClose() {
  RecorderCallback callback = nullptr;
  void* user = nullptr;
  BOOL result = FALSE;
  {
    device::ScopedLock hold(&m_stateLock);
    const DWORD state = m_state.load();
    if (state == kRecorderStateClosed)
      return TRUE;
    if (state == kRecorderStateIdle) {
      // Never started: the worker (or the caller) reports the close.
      result = CloseResult(FinishFile());
      callback = m_callback;
      user = m_callbackUser;
      if (!callback)
        return TRUE;
    }
  }
  if (callback) {
    callback(this, kRecorderEventClose, result, 0, user);
    return TRUE;
  }
  // Recording or paused: the processing thread needs the state lock to end
  // the buffer in hand and to run OnDeviceEnd, which finishes the file.
  if (!m_input.Close()) {
    PushGeneric(__LINE__);
    return FALSE;
  }
  return TRUE;
}

BOOL WaveRecorder::OnDeviceEnd() {
  if (m_ignoreDeviceEnd.load())
    return TRUE;
  RecorderCallback callback;
  void* user;
  BOOL result;
  {
    device::ScopedLock hold(&m_stateLock);
    result = CloseResult(FinishFile());
    callback = m_callback;
    user = m_callbackUser;
  }
  // The callback may release the recorder: nothing of it is touched after.
  if (callback)
    callback(this, kRecorderEventClose, result, 0, user);
  return TRUE;
}

BOOL WaveRecorder::CloseResult(BOOL finished) {
  return finished && !m_failed && TheErrorStack->GetLastCode() == 0;
}

BOOL WaveRecorder::FinishFile() {
  BOOL finished = TRUE;
  if (m_encoderOpened)
    finished = m_encoder.Finish();
  DWORD failure = finished ? 0 : WriteFailureMessage();
  m_encoderOpened = false;
  m_encoder.Release();
  if (m_output) {
    // Releasing the writer cannot report its last flush; a seek flushes and
    // can.
    if (finished && m_output->Seek(0, kSeekFromCurrent) == INVALID_SET_FILE_POINTER) {
      finished = FALSE;
      failure = WriteFailureMessage();
    }
    m_output->Release();
    m_output = nullptr;
  }
  if (!finished && !IsWriteFailure(TheErrorStack->GetLastCode()))
    TheErrorStack->PushCode(__FILE__, __LINE__, failure);
  if (m_path) {
    // Whatever reached the file stays. A recording cut off (a full card)
    // gets the end its format needs first; one out of reach (a pulled card)
    // stays hidden until the card is back and the program recovers it.
    bool settled;
    if (m_recordedMs.load() == 0)
      settled = DeleteFileW(m_path) || GetLastError() == ERROR_FILE_NOT_FOUND;
    else if (finished)
      settled = SetFileAttributesW(m_path, FILE_ATTRIBUTE_NORMAL);
    else
      settled = SettleRecording(m_path) != RepairResult::kUnreachable;
    // Left listed: one out of reach, for the recovery.
    if (settled)
      (void)UnlistRecording(m_path);
    delete[] m_path;
    m_path = nullptr;
  }
  m_state = kRecorderStateClosed;
  return finished;
}

void WaveRecorder::Notify(UINT code, BOOL result) {
  RecorderCallback callback;
  void* user;
  {
    device::ScopedLock hold(&m_stateLock);
    callback = m_callback;
    user = m_callbackUser;
  }
  if (callback)
    callback(this, code, result ? 1 : 0, 0, user);
}

// ---- The worker ----

BOOL WaveRecorder::StartWorker() {
  if (!m_workerStarted)
    m_workerStarted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!m_workerStarted || !m_sync.Init())
    return FALSE;
  m_workerThread = CreateThread(nullptr, 0, RecorderThreadMain, this, 0, &m_workerThreadId);
  if (!m_workerThread) {
    m_workerThreadId = 0;
    return FALSE;
  }
  // Commands can be posted once the worker's queue exists.
  WaitForSingleObject(m_workerStarted, INFINITE);
  return TRUE;
}

void WaveRecorder::StopWorker() {
  if (!m_workerThread)
    return;
  PostThreadMessageW(m_workerThreadId, WM_QUIT, 0, 0);
  // Waited for to its end: a worker left running would go on writing the
  // recording with the recorder gone.
  WaitForSingleObject(m_workerThread, INFINITE);
  CloseHandle(m_workerThread);
  m_workerThread = nullptr;
  m_workerThreadId = 0;
}

DWORD WINAPI WaveRecorder::RecorderThreadMain(LPVOID parameter) {
  static_cast<WaveRecorder*>(parameter)->RunWorker();
  return 0;
}

void WaveRecorder::RunWorker() {
  CreateMessageQueue();
  SetEvent(m_workerStarted);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    SkipToPendingClose(&msg);
    if (msg.message == WM_QUIT)
      break;
    Dispatch(msg);
  }
}

// A close waiting in the queue makes everything ahead of it moot: those
// commands are dropped without callbacks and the close runs now.
void WaveRecorder::SkipToPendingClose(MSG* msg) {
  if (msg->message == kCmdClose)
    return;
  MSG next;
  if (!PeekMessageW(&next, nullptr, kCmdClose, kCmdClose, PM_NOREMOVE))
    return;
  Discard(*msg);
  while (PeekMessageW(&next, nullptr, 0, 0, PM_REMOVE)) {
    if (next.message == kCmdClose) {
      *msg = next;
      return;
    }
    Discard(next);
  }
  msg->message = 0;  // the close was taken by someone else: nothing to do
}

void WaveRecorder::Discard(const MSG& msg) {
  if (msg.message == kCmdOpen) {
    OpenBlock* block = reinterpret_cast<OpenBlock*>(msg.wParam);
    delete[] block->path;
    delete[] block->encoderName;
    delete block;
  } else if (msg.message == kCmdSynchronise) {
    m_sync.Answer(static_cast<DWORD>(msg.wParam));  // a caller is waiting for it
  } else if (msg.message == WM_QUIT) {
    PostThreadMessageW(m_workerThreadId, WM_QUIT, 0, 0);  // behind the close
  }
}

void WaveRecorder::Dispatch(const MSG& msg) {
  switch (msg.message) {
    case kCmdOpen: {
      OpenBlock* block = reinterpret_cast<OpenBlock*>(msg.wParam);
      const BOOL opened = DoOpen(block->path, block->encoderName, block->format, block->maxMs);
      Discard(msg);
      Notify(kRecorderEventOpen, opened);
      break;
    }
    case kCmdClose:
      (void)DoClose();
      break;
    case kCmdStart:
      Notify(kRecorderEventStart, DoStart());
      break;
    case kCmdPause:
      Notify(kRecorderEventPause, DoPause());
      break;
    case kCmdPreallocate:
      Notify(kRecorderEventPreallocate, DoPreallocate(static_cast<DWORD>(msg.wParam)));
      break;
    case kCmdSynchronise:
      m_sync.Answer(static_cast<DWORD>(msg.wParam));
      break;
    default:
      break;
  }
}
