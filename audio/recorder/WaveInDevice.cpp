#include "audio/recorder/WaveInDevice.h"

#include <cstring>
#include <new>

namespace {

constexpr DWORD kCloseAttempts = 5;
constexpr DWORD kCloseRetryMs = 500;

// A thread's message queue exists once it has asked for messages; only then
// can others post to it.
void CreateMessageQueue() {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

}  // namespace

WaveInDevice::WaveInDevice(WaveInSink* sink) : m_sink(sink) {
  InitializeCriticalSection(&m_lock);
  InitializeCriticalSection(&m_closeLock);
}

WaveInDevice::~WaveInDevice() {
  Shutdown();
  if (m_startEvent)
    CloseHandle(m_startEvent);
  DeleteCriticalSection(&m_closeLock);
  DeleteCriticalSection(&m_lock);
}

void WaveInDevice::Shutdown() {
  if (m_open.load())
    (void)Close();
  JoinThreads(true);
  FreeBuffers();
}

// ---- Open ----

BOOL WaveInDevice::Open(const WAVEFORMATEX* format, DWORD allocation, DWORD bufferBytes) {
  if (!format || allocation == 0 || bufferBytes > allocation || m_open.load())
    return FALSE;
  JoinThreads(true);  // threads of a close made on the processing thread may still be ending
  m_stopping = false;
  m_endPosted = false;
  m_allocation = allocation;
  m_bufferBytes = bufferBytes ? bufferBytes : allocation;
  m_bufferMs = format->nAvgBytesPerSec
                   ? static_cast<DWORD>(static_cast<unsigned long long>(m_bufferBytes) * 1000 / format->nAvgBytesPerSec)
                   : 0;
  m_pacing = false;
  if (!StartThreads())
    goto failed;
  if (waveInOpen(&m_waveIn, WAVE_MAPPER, format, static_cast<DWORD_PTR>(m_callbackThreadId),
                 reinterpret_cast<DWORD_PTR>(this), CALLBACK_THREAD) != MMSYSERR_NOERROR) {
    m_waveIn = nullptr;
    goto failed;
  }
  if (!AllocateBuffers())
    goto failed;
  m_open = true;
  return TRUE;

failed:
  CloseDriver();
  JoinThreads(true);
  FreeBuffers();
  return FALSE;
}

BOOL WaveInDevice::StartThreads() {
  if (!m_startEvent)
    m_startEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!m_startEvent)
    return FALSE;
  // Each thread signals the start event once its queue exists; the next one
  // is made only then, so the one event serves both.
  return StartThread(WaveInProcessThreadMain, &m_processThread, &m_processThreadId) &&
         StartThread(WaveInCallbackThreadMain, &m_callbackThread, &m_callbackThreadId);
}

BOOL WaveInDevice::StartThread(LPTHREAD_START_ROUTINE main, HANDLE* thread, DWORD* threadId) {
  HANDLE started = CreateThread(nullptr, 0, main, this, 0, threadId);
  if (!started)
    return FALSE;
  EnterCriticalSection(&m_lock);
  *thread = started;
  LeaveCriticalSection(&m_lock);
  WaitForSingleObject(m_startEvent, INFINITE);
  return TRUE;
}

BOOL WaveInDevice::AllocateBuffers() {
  for (int i = 0; i < kBufferCount; ++i) {
    m_buffers[i] = new (std::nothrow) BYTE[m_allocation];
    m_headers[i] = new (std::nothrow) WAVEHDR;
    if (!m_buffers[i] || !m_headers[i])
      return FALSE;
    std::memset(m_headers[i], 0, sizeof(WAVEHDR));
  }
  return TRUE;
}

void WaveInDevice::FreeBuffers() {
  for (int i = 0; i < kBufferCount; ++i) {
    delete[] m_buffers[i];
    m_buffers[i] = nullptr;
    delete m_headers[i];
    m_headers[i] = nullptr;
  }
}

void WaveInDevice::CloseDriver() {
  if (!m_waveIn)
    return;
  waveInReset(m_waveIn);
  waveInClose(m_waveIn);
  m_waveIn = nullptr;
}

// ---- Start ----

BOOL WaveInDevice::Start() {
  if (!m_open.load() || !m_buffers[0] || !m_headers[0])
    return FALSE;
  for (int i = 0; i < kBufferCount; ++i) {
    WAVEHDR* header = m_headers[i];
    std::memset(header, 0, sizeof(WAVEHDR));
    header->lpData = reinterpret_cast<LPSTR>(m_buffers[i]);
    header->dwBufferLength = m_bufferBytes;
    if (waveInPrepareHeader(m_waveIn, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
        waveInAddBuffer(m_waveIn, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
      return FALSE;
  }
  return waveInStart(m_waveIn) == MMSYSERR_NOERROR;
}

// ---- Close ----

BOOL WaveInDevice::Close() {
  EnterCriticalSection(&m_closeLock);
  if (!m_open.load()) {
    LeaveCriticalSection(&m_closeLock);
    // A close already under way on the processing thread: from any other
    // thread, return only once it has ended.
    JoinThreads(false);
    return TRUE;
  }
  m_open = false;
  EnterCriticalSection(&m_lock);
  m_stopping = true;
  LeaveCriticalSection(&m_lock);

  if (waveInStop(m_waveIn) != MMSYSERR_NOERROR || waveInReset(m_waveIn) != MMSYSERR_NOERROR) {
    LeaveCriticalSection(&m_closeLock);
    return FALSE;
  }
  for (int i = 0; i < kBufferCount; ++i) {
    if (m_headers[i])
      waveInUnprepareHeader(m_waveIn, m_headers[i], sizeof(WAVEHDR));
  }
  bool closed = false;
  for (DWORD attempt = 0; attempt < kCloseAttempts && !closed; ++attempt) {
    closed = waveInClose(m_waveIn) == MMSYSERR_NOERROR;
    if (!closed)
      Sleep(kCloseRetryMs);
  }
  if (!closed) {
    LeaveCriticalSection(&m_closeLock);
    return FALSE;
  }

  // The driver announced what it returned before the stop and the reset
  // returned; the callback thread passes those buffers on ahead of the end,
  // so the processing thread still hands what was captured to the sink.
  const bool onProcessingThread = GetCurrentThreadId() == m_processThreadId;
  EnterCriticalSection(&m_lock);
  m_waveIn = nullptr;
  PostThreadMessageW(m_callbackThreadId, onProcessingThread ? kMsgEndSelfClosed : kMsgEndClosed, 0, 0);
  m_endPosted = true;
  LeaveCriticalSection(&m_lock);
  LeaveCriticalSection(&m_closeLock);
  if (onProcessingThread)
    return TRUE;  // that thread frees the buffers and reports the end after the current buffer
  JoinThreads(false);
  FreeBuffers();
  return TRUE;
}

void WaveInDevice::JoinThreads(bool endThreads) {
  EnterCriticalSection(&m_lock);
  if (!m_endPosted && !endThreads) {
    LeaveCriticalSection(&m_lock);
    return;  // nothing told them to end: they are serving an open device, or none exist
  }
  HANDLE process = m_processThread;
  HANDLE callback = m_callbackThread;
  const DWORD processId = m_processThreadId;
  const DWORD callbackId = m_callbackThreadId;
  if (!m_endPosted) {
    if (callback)
      PostThreadMessageW(callbackId, WM_QUIT, 0, 0);
    if (process)
      PostThreadMessageW(processId, WM_QUIT, 0, 0);
  }
  m_processThread = nullptr;
  m_callbackThread = nullptr;
  m_processThreadId = 0;
  m_callbackThreadId = 0;
  LeaveCriticalSection(&m_lock);

  const DWORD self = GetCurrentThreadId();
  if (callback) {
    if (callbackId != self)
      WaitForSingleObject(callback, INFINITE);
    CloseHandle(callback);
  }
  if (process) {
    if (processId != self)
      WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
  }
}

// ---- Threads ----

DWORD WINAPI WaveInDevice::WaveInCallbackThreadMain(LPVOID parameter) {
  static_cast<WaveInDevice*>(parameter)->RunCallback();
  return 0;
}

DWORD WINAPI WaveInDevice::WaveInProcessThreadMain(LPVOID parameter) {
  static_cast<WaveInDevice*>(parameter)->RunProcessing();
  return 0;
}

// Passes every finished buffer, and at last the end, to the processing
// thread in the order the driver returned them.
void WaveInDevice::RunCallback() {
  // Made before this thread; a closer forgets the id while the end is on
  // its way.
  const DWORD processing = m_processThreadId;
  CreateMessageQueue();
  SetEvent(m_startEvent);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    switch (msg.message) {
      case MM_WIM_DATA:
        if (msg.lParam)
          PostThreadMessageW(processing, MM_WIM_DATA, 0, msg.lParam);
        break;
      case kMsgStartHandshake:
        SetEvent(m_startEvent);
        break;
      case kMsgEndSelfClosed:
      case kMsgEndClosed:
        PostThreadMessageW(processing, msg.message, 0, 0);
        return;
      default:
        break;  // the driver's open and close notices
    }
  }
}

// The buffer goes back to the driver only once the sink is done with it:
// the driver fills the nine others meanwhile, and never writes into audio
// that is still being filtered or encoded.
void WaveInDevice::Requeue(WAVEHDR* header) {
  EnterCriticalSection(&m_lock);
  if (!m_stopping.load()) {
    waveInUnprepareHeader(m_waveIn, header, sizeof(WAVEHDR));
    waveInPrepareHeader(m_waveIn, header, sizeof(WAVEHDR));
    waveInAddBuffer(m_waveIn, header, sizeof(WAVEHDR));
  }
  LeaveCriticalSection(&m_lock);
}

// Also after Close began, what the driver captured reaches the sink: the
// partly filled buffer of the stop and those still waiting here.
void WaveInDevice::Deliver(WAVEHDR* header) {
  if (header->dwBytesRecorded > 0)
    m_sink->OnData(reinterpret_cast<BYTE*>(header->lpData), header->dwBytesRecorded);
  Pace();
  Requeue(header);
}

// A driver that delivers in real time finds every buffer due already; one
// that runs ahead waits here, and with its buffers held it waits too. A
// close waits at most one buffer's time for it.
void WaveInDevice::Pace() {
  if (!m_paced.load() || m_stopping.load() || m_bufferMs == 0) {
    m_pacing = false;
    return;
  }
  const DWORD now = GetTickCount();
  if (!m_pacing) {
    m_pacing = true;
    m_nextDueTick = now;
  }
  const LONG ahead = static_cast<LONG>(m_nextDueTick - now);
  if (ahead > 0)
    Sleep(static_cast<DWORD>(ahead));
  else
    m_nextDueTick = now;  // late (a slow sink): no burst to catch up
  m_nextDueTick += m_bufferMs;
}

void WaveInDevice::RunProcessing() {
  CreateMessageQueue();
  SetEvent(m_startEvent);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    switch (msg.message) {
      case MM_WIM_DATA:
        Deliver(reinterpret_cast<WAVEHDR*>(msg.lParam));
        break;
      case kMsgStartHandshake:
        SetEvent(m_startEvent);
        break;
      case kMsgEndSelfClosed:
        FreeBuffers();
        m_sink->OnDeviceEnd();
        return;  // the device may be gone now: touch nothing
      case kMsgEndClosed:
        m_sink->OnDeviceEnd();
        return;
      default:
        break;
    }
  }
}
