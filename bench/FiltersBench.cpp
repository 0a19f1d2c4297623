// Bench driver of the built-in filters, run by bench/filters.sh.
//   FiltersBench speech <out.raw> <seconds>   writes 16 kHz mono speech-like PCM
//   FiltersBench record <in.raw>              16 kHz mono through noise, voice
//                                             activation, gain and level meter
//                                             in 100 ms capture buffers
//   FiltersBench eq <in.raw>                  44.1 kHz stereo through the
//                                             equalizer ("Rock") in 1 s buffers
// Prints the seconds spent processing (reading the file excluded) and the
// output's length in bytes. Not part of the system: a host program linked with
// the audio library.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/filters/EqFilter.h"
#include "audio/filters/GainFilter.h"
#include "audio/filters/NoiseFilter.h"
#include "audio/filters/VasFilter.h"
#include "audio/filters/VolumeFilter.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "FiltersBench: %s\n", what);
  return 1;
}

bool ReadAll(const char* path, std::vector<BYTE>* bytes) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  bytes->resize(size > 0 ? static_cast<size_t>(size) : 0);
  const bool read = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  std::fclose(file);
  return read;
}

WAVEFORMATEX Pcm(DWORD rate, WORD channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = 1;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.nBlockAlign = static_cast<WORD>(2 * channels);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  format.wBitsPerSample = 16;
  format.cbSize = 18;
  return format;
}

AudioFilter* Make(CodecFactoryFn factory, const WAVEFORMATEX& format) {
  void* object = nullptr;
  factory(&object, nullptr, nullptr);
  AudioFilter* filter = static_cast<AudioFilter*>(object);
  if (filter && !filter->Open(&format)) {
    filter->Release();
    return nullptr;
  }
  return filter;
}

// Syllables of two partials and hiss under a 4 Hz envelope, in phrases of
// 0.5 to 4 s separated by pauses of 0.2 to 5 s.
int Speech(const char* path, int seconds) {
  const int rate = 16000;
  std::vector<int16_t> samples(static_cast<size_t>(rate) * seconds);
  uint32_t seed = 7;
  auto random = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  size_t at = 0;
  while (at < samples.size()) {
    const size_t phrase = rate / 2 + random() % (rate * 7 / 2);
    const double pitch = 110 + random() % 120;
    for (size_t i = 0; i < phrase && at < samples.size(); ++i, ++at) {
      const double t = double(i) / rate;
      const double syllable = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
      const double voice = 0.6 * std::sin(2 * M_PI * pitch * t) + 0.3 * std::sin(2 * M_PI * 3.1 * pitch * t);
      const double hiss = (int(random() % 2001) - 1000) / 1000.0 * 0.05;
      samples[at] = static_cast<int16_t>(9000 * syllable * (voice + hiss));
    }
    const size_t pause = rate / 5 + random() % (rate * 24 / 5);
    for (size_t i = 0; i < pause && at < samples.size(); ++i, ++at)
      samples[at] = static_cast<int16_t>(int(random() % 121) - 60);
  }
  FILE* file = std::fopen(path, "wb");
  if (!file) return Fail("cannot write the speech file");
  std::fwrite(samples.data(), 2, samples.size(), file);
  std::fclose(file);
  return 0;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

int Record(const std::vector<BYTE>& input) {
  const WAVEFORMATEX format = Pcm(16000, 1);
  AudioFilter* noise = Make(CreateNoiseFilter, format);
  AudioFilter* vas = Make(CreateVasFilter, format);
  AudioFilter* gain = Make(CreateGainFilter, format);
  AudioFilter* meter = Make(CreateVolumeFilter, format);
  if (!noise || !vas || !gain || !meter) return Fail("cannot make the recording chain");
  noise->Control(kFilterBypass, 0, 0);
  noise->Control(kNoiseSetLevel, 180, 0);
  gain->Control(kFilterBypass, 0, 0);
  gain->Control(kGainSetStrength, 150, 0);
  vas->SetUpstream(noise);
  gain->SetUpstream(vas);
  meter->SetUpstream(gain);

  const DWORD chunk = 3200;  // 100 ms, as the wave input delivers it
  std::vector<BYTE> buffer(meter->Control(kFilterOutputBytes, chunk, 0));
  BYTE levels[255];
  size_t written = 0;
  const auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at + chunk <= input.size(); at += chunk) {
    std::memcpy(buffer.data(), input.data() + at, chunk);
    AudioBuffer pcm{buffer.data(), static_cast<DWORD>(buffer.size()), chunk};
    if (!meter->Process(&pcm)) return Fail("the chain failed");
    written += pcm.length;
    meter->Control(kVolumeGetLevels, reinterpret_cast<UINT_PTR>(levels), sizeof levels);
  }
  const double took = Seconds(std::chrono::steady_clock::now() - start);
  meter->Release();
  std::printf("%.6f %zu\n", took, written);
  return 0;
}

int Equalize(const std::vector<BYTE>& input) {
  AudioFilter* eq = Make(CreateEqFilter, Pcm(44100, 2));
  if (!eq) return Fail("cannot make the equalizer");
  const int rock[10] = {40, 25, -25, -50, -20, 20, 40, 50, 50, 50};
  eq->Control(kFilterBypass, 0, 0);
  eq->Control(kEqSetPreamp, 0, 0);
  for (int band = 0; band < 10; ++band)
    eq->Control(kEqSetBandGain, band, static_cast<UINT_PTR>(static_cast<INT_PTR>(rock[band])));

  const DWORD chunk = 44100 * 4;  // one second, as the wave output refills
  std::vector<BYTE> buffer(chunk);
  size_t written = 0;
  const auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < input.size(); at += chunk) {
    const DWORD length = static_cast<DWORD>(std::min<size_t>(chunk, input.size() - at));
    std::memcpy(buffer.data(), input.data() + at, length);
    AudioBuffer pcm{buffer.data(), chunk, length};
    if (!eq->Process(&pcm)) return Fail("the equalizer failed");
    written += pcm.length;
  }
  const double took = Seconds(std::chrono::steady_clock::now() - start);
  eq->Release();
  std::printf("%.6f %zu\n", took, written);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: FiltersBench speech|record|eq <file> [seconds]");
  const std::string mode = argv[1];
  if (mode == "speech") return Speech(argv[2], argc > 3 ? std::atoi(argv[3]) : 600);
  std::vector<BYTE> input;
  if (!ReadAll(argv[2], &input)) return Fail("cannot read the input");
  if (mode == "record") return Record(input);
  if (mode == "eq") return Equalize(input);
  return Fail("unknown mode");
}
