/*
 * Lets a recorder test drive capture step by step and judge what came out. UseInput picks the
 * device's input and puts its clock under manual control, so it comes before Advance, which moves
 * that clock and can wait on a ProbeFilter for each step. The filter signals a semaphore from the
 * processing thread, and the test thread takes those signals one by one. Thread counts come from
 * /proc, with polling because ended threads linger there. Ogg files are judged by running external
 * tools and reading their output.
 */
#include "RecorderTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vocel/audio.h>

#include "../player/PlayerTestSupport.h"
#include "support/TestDevice.h"

namespace recordertest {

ProbeFilter* ProbeFilter::Create(const WAVEFORMATEX& format) { return new ProbeFilter(format); }

// The semaphore keeps a count, so buffers processed before anyone waits are not lost.
ProbeFilter::ProbeFilter(const WAVEFORMATEX& format)
    : m_format(format), m_seen(CreateSemaphoreW(nullptr, 0, 100000, nullptr)) {}

ProbeFilter::~ProbeFilter() {
  if (m_upstream)
    m_upstream->Release();
  CloseHandle(m_seen);
}

BOOL ProbeFilter::Open(const WAVEFORMATEX* format) { return TRUE; }

// The upstream filter runs first. If it fails, the buffer gets no number, hook or signal here, so
// a waiter doesn't count it.
BOOL ProbeFilter::Process(AudioBuffer* buffer) {
  if (m_upstream && !m_upstream->Process(buffer))
    return FALSE;
  const int number = ++m_buffers;
  m_lastThread = GetCurrentThreadId();
  if (m_hook)
    m_hook(number);
  // Numbers start at 1, so the default m_failAt of 0 matches no buffer.
  const BOOL ok = number != m_failAt;
  // Signalled after the hook and the fields above, so a woken test sees their results. The buffer
  // chosen to fail signals too.
  ReleaseSemaphore(m_seen, 1, nullptr);
  return ok;
}

// The caller receives a reference of its own and must release it.
void ProbeFilter::GetUpstream(AudioFilter** out) {
  if (m_upstream)
    m_upstream->AddRef();
  *out = m_upstream;
}
// Takes over the caller's reference without adding one; the destructor or the next call here
// releases it.
void ProbeFilter::SetUpstream(AudioFilter* upstream) {
  if (m_upstream)
    m_upstream->Release();
  m_upstream = upstream;
}
void ProbeFilter::GetInFormat(WAVEFORMATEX* out) { *out = m_format; }
void ProbeFilter::GetOutFormat(WAVEFORMATEX* out) { *out = m_format; }
UINT_PTR ProbeFilter::Control(DWORD id, UINT_PTR a, UINT_PTR b) {
  if (id != kFilterOutputBytes)
    return 0;
  // Buffers pass at unchanged size, so without an upstream the output size is the input size a.
  return m_upstream ? m_upstream->Control(id, a, b) : a;
}
LONG ProbeFilter::AddRef() { return InterlockedIncrement(&m_refCount); }
LONG ProbeFilter::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0)
    delete this;
  // Returns the local copy, since the members are gone after the delete.
  return count;
}

bool ProbeFilter::WaitBuffers(int count) {
  for (int i = 0; i < count; ++i) {
    // The limit applies to each buffer, not to the whole wait: a count of 3 may take almost 30
    // seconds.
    if (WaitForSingleObject(m_seen, 10000) != WAIT_OBJECT_0)
      return false;
  }
  return true;
}

WAVEFORMATEX Pcm16(DWORD rate, WORD channels) {
  const WORD align = static_cast<WORD>(channels * 2);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, 16, 18};
}

void UseInput(const std::string& backEnd) {
  device::SetAudioInput(backEnd);
  device::SetAudioClock("manual");
}

// Moves in whole steps, so 250 ms advances the clock by 300. With a probe, each step must yield a
// buffer before the next one starts.
bool Advance(DWORD ms, ProbeFilter* probe) {
  for (DWORD done = 0; done < ms; done += 100) {
    device::AdvanceAudioClock(100);
    if (probe && !probe->WaitBuffers(1))
      return false;
  }
  return true;
}

bool WaitCaptured(unsigned long long bytes, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (device::AudioBytesCaptured() < bytes) {
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps to 0.
    if (GetTickCount() - start > timeoutMs)
      return false;
    sched_yield();
  }
  return true;
}

bool WriteTonePauseTone(const std::string& hostPath, DWORD rate, DWORD toneMs, DWORD pauseMs) {
  // Widened before multiplying, since rate times milliseconds can exceed 32 bits.
  const size_t toneFrames = size_t{rate} * toneMs / 1000;
  const size_t pauseFrames = size_t{rate} * pauseMs / 1000;
  std::vector<BYTE> pcm;
  for (size_t i = 0; i < 2 * toneFrames + pauseFrames; ++i) {
    const bool tone = i < toneFrames || i >= toneFrames + pauseFrames;
    // The phase runs on through the pause, because i counts frames from the start of the file.
    const int16_t sample = tone ? static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 1000.0 * i / rate))) : 0;
    pcm.push_back(static_cast<BYTE>(sample & 0xFF));
    pcm.push_back(static_cast<BYTE>((sample >> 8) & 0xFF));
  }
  return testing_support::WriteHostFile(hostPath, playertest::WavFile(Pcm16(rate, 1), pcm));
}

namespace {

// An ended thread has signalled its handle, or been joined, a moment before
// the host removes it from /proc/self/task; no event tells when that
// happens, so look again until it has, for far longer than it takes even on
// a machine under load (the loop ends as soon as it has).
constexpr DWORD kHostReapsWithinMs = 30000;

template <class Done>
bool PollUntilReaped(Done done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > kHostReapsWithinMs)
      return false;
    sched_yield();
  }
  return true;
}

// A thread sanitizer starts a thread of its own with the first thread the
// process makes: make one before the first count, so that every count
// includes it, and wait until that thread is gone from the host's view, or
// the first count would include it too.
void StartSanitizerThread() {
  pid_t task = 0;
  // The join makes task readable here without further locking.
  std::thread([&task] { task = static_cast<pid_t>(syscall(SYS_gettid)); }).join();
  const std::string entry = "/proc/self/task/" + std::to_string(task);
  PollUntilReaped([&entry] { return access(entry.c_str(), F_OK) != 0; });
}

}  // namespace

int ThreadCount() {
  // The static initializer runs once, before the first count; later calls skip it.
  static const bool sanitizerThreadStarted = [] {
    StartSanitizerThread();
    return true;
  }();
  (void)sanitizerThreadStarted;
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

bool ThreadsSettleTo(int expected) {
  return PollUntilReaped([expected] { return ThreadCount() == expected; });
}

namespace {

// Returns output and errors together. The exit code is -1 when the command could not be started or
// did not exit normally.
std::string Run(const std::string& command, int* exitCode) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *exitCode = -1;
    return out;
  }
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
    out.append(chunk, got);
  const int status = pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Copies the bytes because the offset may be unaligned; the caller makes sure that four bytes
// exist at it.
uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

}  // namespace

bool OggInfoClean(const std::string& hostPath, std::string* log) {
  int exitCode = 0;
  *log = Run("ogginfo '" + hostPath + "'", &exitCode);
  return exitCode == 0 && log->find("WARNING") == std::string::npos;
}

// oggdec writes a plain 44-byte WAV header for 16-bit output.
Decoded DecodeOgg(const std::string& hostPath) {
  // ok is set only at the very end, so an early return leaves it at its initial value, with the
  // log already filled.
  Decoded decoded;
  const std::string wav = hostPath + ".wav";
  int exitCode = 0;
  decoded.log = Run("oggdec -Q -b 16 -o '" + wav + "' '" + hostPath + "'", &exitCode);
  const std::string bytes = testing_support::ReadHostFile(wav);
  if (exitCode != 0 || bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0)
    return decoded;
  const int channels = static_cast<unsigned char>(bytes[22]);
  decoded.rate = static_cast<long>(Le32(bytes, 24));
  if (channels == 0)
    return decoded;
  const size_t samples = (bytes.size() - 44) / 2;
  decoded.frames = static_cast<long>(samples / channels);
  long crossings = 0;
  int16_t previous = 0;
  for (long frame = 0; frame < decoded.frames; ++frame) {
    // Reads the first channel only, stepping over the others.
    int16_t sample;
    std::memcpy(&sample, bytes.data() + 44 + frame * channels * 2, 2);
    // Zero counts as positive, and the first frame has no predecessor to compare with.
    if (frame && (previous < 0) != (sample < 0))
      ++crossings;
    previous = sample;
  }
  if (decoded.frames && decoded.rate)
    decoded.hz = crossings / 2.0 / (double(decoded.frames) / decoded.rate);
  decoded.ok = true;
  return decoded;
}

}  // namespace recordertest
