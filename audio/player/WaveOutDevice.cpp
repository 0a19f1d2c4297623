#include "audio/player/WaveOutDevice.h"

#include <cstring>
#include <new>

namespace {

constexpr DWORD kThreadStartWaitMs = 5000;
constexpr DWORD kThreadEndWaitMs = 5000;
// Thread messages of the device's own queue.
constexpr UINT kCloseFromOwnThread = WM_USER + 1;
constexpr UINT kQuit = WM_USER + 2;
constexpr UINT kHeaderBytes = sizeof(WAVEHDR);

}  // namespace

WaveOutDevice::WaveOutDevice(WaveOutSink* sink) : m_sink(sink) {
  InitializeCriticalSection(&m_lock);
  memset(m_headers, 0, sizeof m_headers);
}

WaveOutDevice::~WaveOutDevice() {
  Shutdown();
  if (m_event != nullptr) CloseHandle(m_event);
  DeleteCriticalSection(&m_lock);
}

void WaveOutDevice::Shutdown() {
  // On its own thread the device cannot wait for itself; the owner shuts
  // it down from elsewhere.
  if (Close() || OnOwnThread()) return;
  // The driver would not close. The thread still ends here, since the
  // owner frees what its sink uses next, but buffers the driver may still
  // play are never freed under it.
  Reset();
  Lock();
  HWAVEOUT output = m_output;
  m_output = nullptr;
  // Tried once more now that the reset took the buffers back; refused
  // again, the handle is given up.
  if (output != nullptr) waveOutClose(output);
  Unlock();
  EndThread();
  if (m_queued == 0) {
    FreeBuffers();
  } else {
    for (BYTE*& buffer : m_buffers) buffer = nullptr;  // left to the driver
    m_bufferBytes = 0;
  }
}

DWORD WaveOutDevice::RoundedBufferBytes(DWORD bufferBytes, DWORD blockAlign) {
  if (blockAlign <= 1) return bufferBytes;
  // Whole frames only: a buffer that ends inside a frame would shift every
  // later frame's channels.
  const DWORD remainder = bufferBytes % blockAlign;
  return remainder == 0 ? bufferBytes : bufferBytes + (blockAlign - remainder);
}

bool WaveOutDevice::OnOwnThread() const { return m_threadId != 0 && GetCurrentThreadId() == m_threadId; }

BOOL WaveOutDevice::Open(const WAVEFORMATEX* format, DWORD bufferBytes) {
  if (format == nullptr || m_output != nullptr || bufferBytes == 0) return FALSE;
  // The device thread's notifications cannot start the next playback: a
  // new thread would start beside it, and its own end would then be
  // reported into that playback. The owner opens from another thread.
  if (OnOwnThread()) return FALSE;
  // The owner may hold the lock the last thread's end report waits for, so
  // the wait is bounded; a playback started beside that thread would take
  // its end report for its own.
  if (!JoinEndedThread(kThreadEndWaitMs)) return FALSE;
  const DWORD blockAlign = static_cast<DWORD>(format->wBitsPerSample) * format->nChannels / 8;
  const DWORD size = RoundedBufferBytes(bufferBytes, blockAlign);
  if (size < bufferBytes) return FALSE;  // rounding overflowed
  for (BYTE*& buffer : m_buffers) {
    buffer = new (std::nothrow) BYTE[size];
    if (buffer == nullptr) {
      FreeBuffers();
      return FALSE;
    }
  }
  m_bufferBytes = size;
  memset(m_headers, 0, sizeof m_headers);
  m_queued = 0;
  m_resetting = false;
  m_resetByOwnThread = false;
  if (!StartThread()) {
    FreeBuffers();
    return FALSE;
  }
  HWAVEOUT output = nullptr;
  if (waveOutOpen(&output, 0, format, m_threadId, 0, CALLBACK_THREAD) != MMSYSERR_NOERROR || output == nullptr) {
    m_quietEnd = true;  // nothing played: no end to report
    EndThread();
    FreeBuffers();
    return FALSE;
  }
  m_output = output;
  return TRUE;
}

bool WaveOutDevice::StartThread() {
  if (m_event == nullptr) m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_event == nullptr) return false;
  ResetEvent(m_event);
  m_quietEnd = false;
  m_thread = CreateThread(nullptr, 0, ThreadMain, this, 0, &m_threadId);
  if (m_thread == nullptr) {
    m_threadId = 0;
    return false;
  }
  if (WaitForSingleObject(m_event, kThreadStartWaitMs) != WAIT_OBJECT_0) {
    EndThread();
    return false;
  }
  ResetEvent(m_event);
  return true;
}

void WaveOutDevice::EndThread() {
  if (m_thread == nullptr) return;
  PostThreadMessageW(m_threadId, kQuit, 0, 0);
  // Waited for to its end: a thread left running would go on calling its
  // sink after the device is gone.
  WaitForSingleObject(m_thread, INFINITE);
  CloseHandle(m_thread);
  m_thread = nullptr;
  m_threadId = 0;
}

bool WaveOutDevice::JoinEndedThread(DWORD waitMs) {
  // Only a thread that closed the device itself is left here; it is past
  // its last notification and ends on its own once its end is reported.
  if (m_thread == nullptr || m_output != nullptr || OnOwnThread()) return true;
  // Not given up when it takes longer: it would go on against whatever
  // the device and its sink hold by then.
  if (WaitForSingleObject(m_thread, waitMs) != WAIT_OBJECT_0) return false;
  CloseHandle(m_thread);
  m_thread = nullptr;
  m_threadId = 0;
  FreeBuffers();
  return true;
}

void WaveOutDevice::FreeBuffers() {
  for (BYTE*& buffer : m_buffers) {
    delete[] buffer;
    buffer = nullptr;
  }
  m_bufferBytes = 0;
}

DWORD WINAPI WaveOutDevice::ThreadMain(void* self) {
  static_cast<WaveOutDevice*>(self)->ThreadLoop();
  return 0;
}

void WaveOutDevice::ThreadLoop() {
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
  SetEvent(m_event);
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == MM_WOM_DONE)
      OnDone(reinterpret_cast<WAVEHDR*>(message.lParam));
    else if (message.message == kCloseFromOwnThread || message.message == kQuit)
      break;
  }
  if (!m_quietEnd) m_sink->OnDeviceEnd();
}

bool WaveOutDevice::Queue(WAVEHDR* header) {
  if (m_output == nullptr) return false;
  if (waveOutPrepareHeader(m_output, header, kHeaderBytes) != MMSYSERR_NOERROR) return false;
  ++m_queued;
  if (waveOutWrite(m_output, header, kHeaderBytes) != MMSYSERR_NOERROR) {
    --m_queued;
    waveOutUnprepareHeader(m_output, header, kHeaderBytes);
    return false;
  }
  return true;
}

void WaveOutDevice::OnDone(WAVEHDR* header) {
  Lock();
  if (m_output != nullptr) waveOutUnprepareHeader(m_output, header, kHeaderBytes);
  const LONG queued = --m_queued;
  if (!m_resetting) {
    if (m_sink->OnBufferDone(header, m_bufferBytes)) {
      header->dwFlags = 0;
      Queue(header);
    }
  } else if (queued <= 0) {
    if (m_resetByOwnThread) {
      m_resetByOwnThread = false;
      m_resetting = false;
    } else {
      SetEvent(m_event);
    }
  }
  Unlock();
}

BOOL WaveOutDevice::Reset() {
  HWAVEOUT output = m_output;
  if (output == nullptr || m_thread == nullptr) return FALSE;
  if (OnOwnThread()) {
    // The buffers come back as notifications after the current one.
    Lock();
    const bool reset = waveOutReset(output) == MMSYSERR_NOERROR;
    if (reset) {
      m_resetting = true;
      m_resetByOwnThread = true;
    }
    Unlock();
    return reset;
  }
  Lock();
  if (m_queued == 0) {
    Unlock();
    return TRUE;
  }
  ResetEvent(m_event);
  if (waveOutReset(output) != MMSYSERR_NOERROR) {
    Unlock();
    return FALSE;
  }
  m_resetting = true;
  Unlock();
  WaitForSingleObject(m_event, INFINITE);
  ResetEvent(m_event);
  Lock();
  m_resetting = false;
  Unlock();
  return TRUE;
}

BOOL WaveOutDevice::Close() {
  if (m_output == nullptr) {
    // A device that closed itself may still be reporting its end.
    JoinEndedThread(INFINITE);
    return TRUE;
  }
  if (m_thread == nullptr) return FALSE;
  if (!Reset()) return FALSE;
  Lock();
  HWAVEOUT output = m_output;
  if (output != nullptr && waveOutClose(output) != MMSYSERR_NOERROR) {
    Unlock();
    return FALSE;
  }
  m_output = nullptr;
  Unlock();
  if (output == nullptr) {
    // Closed meanwhile by the device thread, which may still be reporting
    // its end.
    JoinEndedThread(INFINITE);
    return TRUE;
  }
  if (OnOwnThread()) {
    // The thread ends after this notification; the next Close or Open from
    // another thread (or the destructor) collects it and its buffers.
    PostThreadMessageW(m_threadId, kCloseFromOwnThread, 0, 0);
    return TRUE;
  }
  EndThread();
  FreeBuffers();
  return TRUE;
}

BOOL WaveOutDevice::Pause() {
  HWAVEOUT output = m_output;
  return output != nullptr && waveOutPause(output) == MMSYSERR_NOERROR;
}

BOOL WaveOutDevice::Restart() {
  HWAVEOUT output = m_output;
  return output != nullptr && waveOutRestart(output) == MMSYSERR_NOERROR;
}

BOOL WaveOutDevice::GetBuffer(int index, BYTE** data, DWORD* capacity) {
  if (index < 0 || index >= kBufferCount || data == nullptr || capacity == nullptr) return FALSE;
  *data = m_buffers[index];
  *capacity = m_bufferBytes;
  return TRUE;
}

WAVEHDR* WaveOutDevice::Header(int index) {
  if (index < 0 || index >= kBufferCount) return nullptr;
  WAVEHDR* header = &m_headers[index];
  header->lpData = reinterpret_cast<LPSTR>(m_buffers[index]);
  return header;
}

BOOL WaveOutDevice::Write(DWORD length, int index) {
  if (m_output == nullptr || index < 0 || index >= kBufferCount || length > m_bufferBytes) return FALSE;
  WAVEHDR* header = &m_headers[index];
  memset(header, 0, sizeof *header);
  header->lpData = reinterpret_cast<LPSTR>(m_buffers[index]);
  header->dwBufferLength = length;
  header->dwBytesRecorded = length;
  // No device lock here: the player writes while it holds its state lock,
  // which ranks below the device lock.
  return Queue(header);
}

void WaveOutDevice::SetVolume(DWORD volume) {
  HWAVEOUT output = m_output;
  if (output == nullptr) return;
  const DWORD level = volume & 0xFFFF;
  waveOutSetVolume(output, level | (level << 16));
}
