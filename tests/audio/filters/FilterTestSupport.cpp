/*
 * Builds the input for the filter tests, drives filters with it and prepares or reads registry
 * values. Sample vectors become little-endian bytes inside a PcmBuffer, whose marked spare room
 * shows stray writes. Stream cuts a byte string into such buffers, passes them through one filter
 * in order and joins the outputs, so state kept by the filter carries from piece to piece. The
 * registry helpers work on raw bytes, which lets tests store damaged values and compare exactly
 * what was written.
 */
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace filter_test {

std::vector<BYTE> Bytes(const std::vector<int16_t>& samples) {
  std::vector<BYTE> bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t sample : samples) {
    // Splits the unsigned pattern, so negative samples need no signed shift: -2 is 0xFFFE and
    // becomes FE, FF.
    const uint16_t bits = static_cast<uint16_t>(sample);
    bytes.push_back(static_cast<BYTE>(bits & 0xFF));
    bytes.push_back(static_cast<BYTE>(bits >> 8));
  }
  return bytes;
}

std::vector<int16_t> Samples(const BYTE* data, DWORD length) {
  std::vector<int16_t> samples;
  // A trailing odd byte is dropped: a length of 5 gives two samples.
  for (DWORD i = 0; i + 1 < length; i += 2)
    samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(data[i] | (data[i + 1] << 8))));
  return samples;
}

PcmBuffer::PcmBuffer(const std::vector<int16_t>& samples, DWORD extraBytes)
    : PcmBuffer(filter_test::Bytes(samples), extraBytes) {}

PcmBuffer::PcmBuffer(const std::vector<BYTE>& bytes, DWORD extraBytes) : storage(bytes) {
  // Resizing may move the storage, so the pointer is taken afterwards.
  storage.resize(bytes.size() + extraBytes, 0xA5);
  buffer.data = storage.data();
  buffer.capacity = static_cast<DWORD>(storage.size());
  buffer.length = static_cast<DWORD>(bytes.size());
}

// The sizes repeat until the input is used up: {3, 5} cuts 10 bytes into 3, 5 and 2. The list must
// not be empty, and a list of zeros alone would never advance.
std::vector<BYTE> Stream(AudioFilter* filter, const std::vector<BYTE>& input, const std::vector<size_t>& pieces,
                         std::vector<BOOL>* results) {
  std::vector<BYTE> output;
  size_t at = 0;
  for (size_t n = 0; at < input.size(); ++n) {
    const size_t length = std::min(pieces[n % pieces.size()], input.size() - at);
    const std::vector<BYTE> piece(input.begin() + at, input.begin() + at + length);
    // Asked before Process, because the output may outgrow the piece. An answer of 10 for 4 bytes
    // adds 6; a smaller answer adds nothing.
    const DWORD room = static_cast<DWORD>(filter->Control(kFilterOutputBytes, length, 0));
    PcmBuffer pcm(piece, room > length ? room - static_cast<DWORD>(length) : 0);
    const BOOL result = filter->Process(&pcm.buffer);
    if (results)
      results->push_back(result);
    else
      EXPECT_TRUE(result) << "piece " << n;
    const std::vector<BYTE> bytes = pcm.Bytes();
    output.insert(output.end(), bytes.begin(), bytes.end());
    at += length;
  }
  return output;
}

std::vector<int16_t> RecordingWorkout(DWORD rate, WORD channels) {
  const double pi = 3.14159265358979323846;
  std::vector<int16_t> samples;
  // A fixed seed and a private generator give the same signal on each run, so results can be
  // compared.
  uint32_t seed = 17;
  auto random = [&seed](int amplitude) {
    seed = seed * 1664525u + 1013904223u;
    // An amplitude of 60 takes the remainder by 121, 0 to 120, and shifts it to -60 to 60.
    return static_cast<int>((seed >> 8) % (2u * amplitude + 1)) - amplitude;
  };
  auto frames = [rate](double seconds) { return static_cast<int>(seconds * rate); };
  // value(i, channel) for frames frames.
  auto add = [&](int count, auto value) {
    for (int i = 0; i < count; ++i)
      for (int ch = 0; ch < channels; ++ch)
        samples.push_back(static_cast<int16_t>(std::clamp<long>(std::lround(value(i, ch)), -32768, 32767)));
  };
  add(frames(0.2), [](int, int) { return 0.0; });
  add(frames(1.0), [&](int, int) { return random(60); });
  for (int burst = 0; burst < 8; ++burst) {
    // Grows from 1500 to 96000. From the fifth burst, 37500, the peaks pass the 16-bit range and
    // are clipped by add.
    const double level = 1500.0 * (burst + 1) * (burst + 1);
    add(frames(0.3 + 0.1 * burst), [&](int i, int ch) {
      const double t = double(i) / rate;
      const double syllable = 0.5 + 0.5 * std::sin(2 * pi * 4 * t);
      return level * syllable * std::sin(2 * pi * (170 + 40 * ch) * t) + random(200);
    });
    add(frames(0.05 + 0.15 * (burst % 4)), [&](int, int) { return random(40); });
  }
  add(frames(0.5), [&](int i, int ch) { return (i / (9 + ch)) % 2 ? -32768.0 : 32767.0; });
  add(frames(4.0), [&](int, int) { return random(5); });
  add(frames(6.0), [&](int i, int ch) { return 60 * std::sin(2 * pi * 300 * i / rate + ch); });
  // The shift by one moves the range to -32768 to 32766, which includes the lowest sample value.
  add(frames(1.0), [&](int, int) { return random(32767) - 1; });
  add(frames(1.0), [&](int i, int ch) {
    const double rise = 65535.0 * i / frames(1.0);
    return ch ? 32767.0 - rise : rise - 32768.0;
  });
  add(frames(1.0), [&](int i, int) { return 20000 * std::sin(2 * pi * 250 * i / rate) + random(3000); });
  return samples;
}

AudioFilter* Create(CodecFactoryFn factory) {
  void* object = nullptr;
  if (!factory(&object, nullptr, nullptr)) return nullptr;
  return static_cast<AudioFilter*>(object);
}

AudioFilter* CreateOpened(CodecFactoryFn factory, const WAVEFORMATEX& format) {
  AudioFilter* filter = Create(factory);
  // A failed Open must release the new object here, since the caller receives just null.
  if (filter && !filter->Open(&format)) {
    filter->Release();
    return nullptr;
  }
  return filter;
}

void StoreBytes(const WCHAR* key, const WCHAR* name, DWORD type, const std::vector<BYTE>& bytes) {
  HKEY handle = nullptr;
  // A failed assertion leaves this helper, not the test that called it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(handle, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(handle);
}

void StoreDword(const WCHAR* key, const WCHAR* name, DWORD value) {
  StoreBytes(key, name, REG_DWORD, DwordBytes(value));
}

std::vector<BYTE> DwordBytes(DWORD value) {
  return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

std::vector<BYTE> Stored(const WCHAR* key, const WCHAR* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return {};
  // A value longer than 64 bytes makes the query fail and so reads as empty, like a missing one.
  BYTE bytes[64];
  DWORD size = sizeof bytes, type = 0;
  const LONG result = RegQueryValueExW(handle, name, nullptr, &type, bytes, &size);
  RegCloseKey(handle);
  if (result != ERROR_SUCCESS) return {};
  return std::vector<BYTE>(bytes, bytes + size);
}

}  // namespace filter_test
