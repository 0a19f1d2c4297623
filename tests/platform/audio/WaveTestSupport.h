// Shared pieces of the wave device tests: formats, waiting for the devices'
// notifications on the test thread's queue, measuring what was captured.
#pragma once

#include <mmsystem.h>
#include <windows.h>

#include <vocel/audio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wavetest {

inline WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

// SDL picks its audio driver when its audio starts, and the layer keeps it
// started: a case that needs a driver of its own (disk, dummy) starts the
// sound card anew with it, and leaves it stopped with the tests' driver
// named again, for whatever case of the process comes next.
class SdlAudioDriver {
 public:
  explicit SdlAudioDriver(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    device::RestartSoundCard();
  }
  ~SdlAudioDriver() {
    device::RestartSoundCard();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  SdlAudioDriver(const SdlAudioDriver&) = delete;
  SdlAudioDriver& operator=(const SdlAudioDriver&) = delete;
};

// Makes sure the calling thread has a message queue for CALLBACK_THREAD,
// without the notices of devices an earlier test of the process closed.
inline void EnsureQueue() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// The next message of the test thread; false when none came within a long
// safety limit (a hang is reported as a failure instead of a test timeout).
inline bool NextMessage(MSG* msg) {
  const DWORD kSafetyMs = 30000;
  while (!PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE)) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, kSafetyMs, QS_ALLINPUT) == WAIT_TIMEOUT)
      return false;
  }
  return true;
}

// Waits for the next message with this id, failing on any other.
inline WAVEHDR* NextNotice(UINT expected) {
  MSG msg;
  if (!NextMessage(&msg))
    return nullptr;
  if (msg.message != expected || !msg.wParam)  // wParam names the device
    return nullptr;
  return reinterpret_cast<WAVEHDR*>(msg.lParam);
}

// Whether the next message is this notice (open and close carry no header).
inline bool NextNoticeIs(UINT expected) {
  MSG msg;
  return NextMessage(&msg) && msg.message == expected && msg.wParam;
}

// Polls a byte counter of the layer until it reaches count (the driver
// thread moves it without telling the test thread); false after a long
// safety limit.
inline bool WaitForCount(unsigned long long (*counter)(), unsigned long long count) {
  DWORD start = GetTickCount();
  while (counter() < count) {
    if (GetTickCount() - start > 30000)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  return true;
}

inline int16_t Sample16(const BYTE* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

// Samples of one channel as floats in [-1, 1].
inline std::vector<double> Channel(const std::vector<BYTE>& pcm, const WAVEFORMATEX& format, int channel) {
  std::vector<double> out;
  size_t frames = pcm.size() / format.nBlockAlign;
  for (size_t i = 0; i < frames; ++i) {
    const BYTE* at = pcm.data() + i * format.nBlockAlign + channel * format.wBitsPerSample / 8;
    out.push_back(format.wBitsPerSample == 8 ? (at[0] - 128) / 128.0 : Sample16(at) / 32768.0);
  }
  return out;
}

// Frequency from the rising zero crossings (with a little hysteresis).
inline double MeasureFrequency(const std::vector<double>& samples, DWORD rate) {
  long first = -1, last = -1, crossings = 0;
  bool low = false;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] < -0.05)
      low = true;
    if (low && samples[i] >= 0.0) {
      low = false;
      if (first < 0)
        first = static_cast<long>(i);
      else
        ++crossings;
      last = static_cast<long>(i);
    }
  }
  if (crossings == 0)
    return 0.0;
  return crossings * static_cast<double>(rate) / (last - first);
}

inline double Peak(const std::vector<double>& samples) {
  double peak = 0.0;
  for (double s : samples)
    peak = std::fmax(peak, std::fabs(s));
  return peak;
}

// A 44-byte-header WAV file with the given PCM.
inline std::string WavBytes(const WAVEFORMATEX& format, const std::vector<BYTE>& pcm) {
  auto le32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      s.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto le16 = [](std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
  };
  std::string out = "RIFF";
  le32(out, 36 + static_cast<uint32_t>(pcm.size()));
  out += "WAVEfmt ";
  le32(out, 16);
  le16(out, WAVE_FORMAT_PCM);
  le16(out, format.nChannels);
  le32(out, format.nSamplesPerSec);
  le32(out, format.nAvgBytesPerSec);
  le16(out, format.nBlockAlign);
  le16(out, format.wBitsPerSample);
  out += "data";
  le32(out, static_cast<uint32_t>(pcm.size()));
  out.append(reinterpret_cast<const char*>(pcm.data()), pcm.size());
  return out;
}

// 16-bit PCM from a formula of the sample index.
template <typename F>
std::vector<BYTE> Pcm16(size_t samples, F value) {
  std::vector<BYTE> out(samples * 2);
  for (size_t i = 0; i < samples; ++i) {
    int v = value(i);
    out[2 * i] = static_cast<BYTE>(v & 0xFF);
    out[2 * i + 1] = static_cast<BYTE>((v >> 8) & 0xFF);
  }
  return out;
}

// One buffer with its header.
struct Buffer {
  explicit Buffer(DWORD bytes) : data(bytes) {
    std::memset(&header, 0, sizeof header);
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = bytes;
  }
  std::vector<BYTE> data;
  WAVEHDR header;
};

}  // namespace wavetest
