// Helpers of the filter tests: formats, PCM byte buffers, a scripted upstream
// filter and reference-holding wrappers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/filters/AudioFilter.h"
#include "audio/filters/SimdPath.h"
#include "audio/codecs/CodecDescriptor.h"

namespace filter_test {

inline WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits = 16) {
  WAVEFORMATEX format{};
  format.wFormatTag = 1;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  format.wBitsPerSample = bits;
  format.cbSize = 18;
  return format;
}

// 16-bit samples as little-endian bytes and back.
std::vector<BYTE> Bytes(const std::vector<int16_t>& samples);
std::vector<int16_t> Samples(const BYTE* data, DWORD length);

// A byte buffer with room to spare and an AudioBuffer over it.
struct PcmBuffer {
  explicit PcmBuffer(const std::vector<int16_t>& samples, DWORD extraBytes = 0);
  explicit PcmBuffer(const std::vector<BYTE>& bytes, DWORD extraBytes = 0);
  PcmBuffer(const PcmBuffer&) = delete;
  PcmBuffer& operator=(const PcmBuffer&) = delete;
  std::vector<int16_t> Samples() const { return filter_test::Samples(storage.data(), buffer.length); }
  std::vector<BYTE> Bytes() const {
    return std::vector<BYTE>(storage.begin(), storage.begin() + buffer.length);
  }
  std::vector<BYTE> storage;
  AudioBuffer buffer;
};

// Owns one reference and releases it at the end of the scope.
class FilterRef {
 public:
  FilterRef() = default;
  explicit FilterRef(AudioFilter* filter) : m_filter(filter) {}
  ~FilterRef() {
    if (m_filter) m_filter->Release();
  }
  FilterRef(const FilterRef&) = delete;
  FilterRef& operator=(const FilterRef&) = delete;
  AudioFilter* operator->() const { return m_filter; }
  AudioFilter* get() const { return m_filter; }
  explicit operator bool() const { return m_filter != nullptr; }

 private:
  AudioFilter* m_filter = nullptr;
};

// Runs bytes through the filter in pieces of the given sizes (repeated),
// each in a buffer with the room Control 2 asks for its output; the output
// bytes in order. Each piece's result goes to results when given.
std::vector<BYTE> Stream(AudioFilter* filter, const std::vector<BYTE>& input, const std::vector<size_t>& pieces,
                         std::vector<BOOL>* results = nullptr);

// Recording-like material at rate, channels interleaved, that takes the
// recording filters through their states: digital silence, hiss, speech-like
// bursts with short and long pauses (past three seconds), full-scale square
// waves and noise (-32768 included), a faint tone long enough for an
// automatic gain to climb its whole release table, and a ramp over the whole
// range. The channels differ.
std::vector<int16_t> RecordingWorkout(DWORD rate, WORD channels);

// The vector forms of the kernels, as test parameters: each is held to the
// scalar code where the processor runs it.
struct SimdForm {
  const char* name;
  SimdPath path;
};
inline void PrintTo(const SimdForm& form, std::ostream* os) { *os << form.name; }
inline auto VectorForms() {
  return testing::Values(SimdForm{"Avx2", SimdPath::Avx2}, SimdForm{"Avx512", SimdPath::Avx512});
}
inline std::string FormName(const testing::TestParamInfo<SimdForm>& info) { return info.param.name; }
#define SKIP_UNLESS_THE_PROCESSOR_RUNS(path) \
  if (!SimdPathRuns(path)) GTEST_SKIP() << "the processor lacks this form"

// Creates a filter through a factory of the built-in table.
AudioFilter* Create(CodecFactoryFn factory);
// Creates and opens; null when either fails.
AudioFilter* CreateOpened(CodecFactoryFn factory, const WAVEFORMATEX& format);

// Values under HKEY_LOCAL_MACHINE\key, as the settings tests store and read
// them: the stored bytes of a value are empty when it is missing.
void StoreBytes(const WCHAR* key, const WCHAR* name, DWORD type, const std::vector<BYTE>& bytes);
void StoreDword(const WCHAR* key, const WCHAR* name, DWORD value);
std::vector<BYTE> Stored(const WCHAR* key, const WCHAR* name);
// A DWORD as stored: four little-endian bytes.
std::vector<BYTE> DwordBytes(DWORD value);

// Hands filter a reference to upstream (the chain link a chain builder makes).
inline void Link(AudioFilter* filter, AudioFilter* upstream) {
  upstream->AddRef();
  filter->SetUpstream(upstream);
}

// An upstream filter that records what reaches it and answers as scripted.
class FakeFilter final : public AudioFilter {
 public:
  FakeFilter() = default;

  BOOL Open(const WAVEFORMATEX* format) override { return format != nullptr; }
  BOOL Process(AudioBuffer* buffer) override {
    ++processCalls;
    return processResult;
  }
  void GetUpstream(AudioFilter** out) override {
    if (out) *out = nullptr;
  }
  void SetUpstream(AudioFilter* upstream) override {
    if (upstream) upstream->Release();
  }
  void GetInFormat(WAVEFORMATEX* out) override {}
  void GetOutFormat(WAVEFORMATEX* out) override {}
  UINT_PTR Control(DWORD id, UINT_PTR a, UINT_PTR b) override {
    lastControlId = id;
    lastControlA = a;
    return controlAnswer;
  }
  LONG AddRef() override { return ++refCount; }
  LONG Release() override { return --refCount; }  // lives on the test's stack

  int processCalls = 0;
  BOOL processResult = TRUE;
  DWORD lastControlId = 0;
  UINT_PTR lastControlA = 0;
  UINT_PTR controlAnswer = 0;
  LONG refCount = 1;
};

}  // namespace filter_test
