/*
 * Generates 16-bit audio and pushes it through a filter chain and an encoder, all inside Start on
 * the calling thread. Open has to succeed first: it stores the format Start generates for and
 * leaves the closed state, in which Start refuses to run. Chain, encoder and file are each
 * optional. Events go to the callback, and the last Release finishes the encoder and drops the
 * objects held.
 */
#include "ScriptedRecorder.h"

#include <cmath>
#include <new>
#include <vector>

namespace {
ScriptedRecorder* g_last = nullptr;
}

BOOL ScriptedRecorder::Create(Recorder** out) {
  ScriptedRecorder* recorder = new (std::nothrow) ScriptedRecorder();
  g_last = recorder;
  *out = recorder;
  return recorder != nullptr;
}

ScriptedRecorder* ScriptedRecorder::Last() { return g_last; }

// Takes over the caller's registry reference once the argument check passes, even if a later step
// fails; the destructor releases it.
BOOL ScriptedRecorder::Open(const RecordParams* params, CodecRegistry* registry, BOOL) {
  if (params == nullptr || params->format == nullptr || registry == nullptr) return FALSE;
  m_registry = registry;
  m_format = *params->format;
  if (params->path != nullptr) {
    m_file = FileStream::Create(params->path, FileStream::Access::ReadWrite);
    if (m_file == nullptr) return FALSE;
  }
  if (params->encoderName != nullptr) {
    if (!registry->CreateEncoder(&m_encoder, nullptr, params->encoderName) || m_encoder == nullptr) return FALSE;
    if (!m_encoder->Open(m_file, &m_format)) return FALSE;
  }
  m_state = kRecorderStateIdle;
  Report(kRecorderEventOpen, TRUE);
  return TRUE;
}

BOOL ScriptedRecorder::Start() {
  if (m_state == kRecorderStateClosed) return FALSE;
  m_state = kRecorderStateRecording;
  const WAVEFORMATEX& f = m_format.format;
  // A tenth of a second, rounded down: 44100 Hz gives 4410 frames, or 17640 bytes in stereo, and
  // 11025 Hz gives 1102.
  const DWORD frames = f.nSamplesPerSec / 10;
  const DWORD channels = f.nChannels;
  for (int n = 0; n < kBuffersPerStart; ++n) {
    // Captured audio is always 16-bit; the chain makes what the encoder takes.
    std::vector<int16_t> samples(frames * channels);
    for (DWORD i = 0; i < frames; ++i) {
      const int16_t value = static_cast<int16_t>(16384 * std::sin(m_phase));
      // The phase is a member, so the sine runs on without a jump across buffers and Start calls.
      // At 8000 Hz a step is an eighth of a turn: 0, 11585, 16384.
      m_phase += 2 * M_PI * 1000 / f.nSamplesPerSec;
      for (DWORD c = 0; c < channels; ++c) samples[i * channels + c] = value;
    }
    AudioBuffer buffer = {};
    buffer.data = reinterpret_cast<BYTE*>(samples.data());
    buffer.capacity = static_cast<DWORD>(samples.size() * 2);
    buffer.length = buffer.capacity;
    if (m_tail != nullptr && !m_tail->Process(&buffer)) return FALSE;
    if (m_encoder != nullptr && !m_encoder->Encode(&buffer)) return FALSE;
    // Added after chain and encoder have run, so a length changed by either is the one counted.
    m_bytesWritten += buffer.length;
    m_framesPushed += frames;
    m_recordedMs += 100;
  }
  Report(kRecorderEventStart, TRUE);
  return TRUE;
}

BOOL ScriptedRecorder::Pause() {
  if (m_state != kRecorderStateRecording) return FALSE;
  m_state = kRecorderStatePaused;
  Report(kRecorderEventPause, TRUE);
  return TRUE;
}

BOOL ScriptedRecorder::Preallocate(DWORD) { return FALSE; }

DWORD ScriptedRecorder::GetState(BOOL) { return m_state; }

BOOL ScriptedRecorder::GetEncoder(Encoder** out) {
  if (out == nullptr || m_encoder == nullptr) return FALSE;
  m_encoder->AddRef();
  *out = m_encoder;
  return TRUE;
}

// Takes over the caller's reference without adding one; null detaches the chain.
void ScriptedRecorder::SetFilter(AudioFilter* tail) {
  if (m_tail != nullptr) m_tail->Release();
  m_tail = tail;
}

BOOL ScriptedRecorder::SetCallback(RecorderCallback callback, void* user) {
  m_callback = callback;
  m_user = user;
  return TRUE;
}

void ScriptedRecorder::Report(UINT code, BOOL result) {
  if (m_callback != nullptr) m_callback(this, code, result, 0, m_user);
}

LONG ScriptedRecorder::AddRef() { return ++m_refCount; }

LONG ScriptedRecorder::Release() {
  const LONG count = --m_refCount;
  if (count == 0) delete this;
  return count;
}

ScriptedRecorder::~ScriptedRecorder() {
  if (m_encoder != nullptr) {
    // The encoder was opened on m_file, so it finishes before the file reference goes.
    m_encoder->Finish();
    m_encoder->Release();
  }
  if (m_file != nullptr) m_file->Release();
  if (m_tail != nullptr) m_tail->Release();
  if (m_registry != nullptr) m_registry->Release();
  // An older recorder going away must not clear the pointer to a newer one.
  if (g_last == this) g_last = nullptr;
  Report(kRecorderEventClose, TRUE);
}
