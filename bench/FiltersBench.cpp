// Bench driver of the built-in filters, run by bench/filters.sh.
//   FiltersBench speech <out.raw> <seconds>   writes 16 kHz mono speech-like PCM
//   FiltersBench <chain> <in.raw>             runs the file through a chain,
//                                             read in blocks of one second
// Chains: record (noise, voice activation, gain and level meter on 16 kHz
// mono, in the 100 ms buffers of the wave input), gate, vas, meter (each of
// those alone), eq (the equalizer with "Rock" on 44.1 kHz stereo, a second at
// a time, as the wave output refills). Prints the bytes that came out. Not
// part of the system: a host program linked with the audio library.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/filters/EqFilter.h"
#include "audio/filters/GainFilter.h"
#include "audio/filters/NoiseFilter.h"
#include "audio/filters/VasFilter.h"
#include "audio/filters/VolumeFilter.h"
#include "bench/BenchPcm.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "FiltersBench: %s\n", what);
  return 1;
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

struct Chain {
  AudioFilter* tail = nullptr;
  WAVEFORMATEX format;
  DWORD pieceBytes;  // processed at a time
  DWORD roomBytes;   // the buffer's capacity
  AudioFilter* meter = nullptr;
};

// Links filters head first; the chain holds the references.
AudioFilter* Link(AudioFilter* const* filters, int count) {
  for (int i = 1; i < count; ++i) filters[i]->SetUpstream(filters[i - 1]);
  return filters[count - 1];
}

bool MakeChain(const std::string& name, Chain* chain) {
  if (name == "eq") {
    chain->format = Pcm(44100, 2);
    AudioFilter* eq = Make(CreateEqFilter, chain->format);
    if (!eq) return false;
    const int rock[10] = {40, 25, -25, -50, -20, 20, 40, 50, 50, 50};
    eq->Control(kFilterBypass, 0, 0);
    eq->Control(kEqSetPreamp, 0, 0);
    for (int band = 0; band < 10; ++band)
      eq->Control(kEqSetBandGain, band, static_cast<UINT_PTR>(static_cast<INT_PTR>(rock[band])));
    chain->tail = eq;
    chain->pieceBytes = chain->format.nAvgBytesPerSec;
    chain->roomBytes = chain->pieceBytes;
    return true;
  }
  chain->format = Pcm(16000, 1);
  chain->pieceBytes = 3200;  // 100 ms, as the wave input delivers it
  AudioFilter* noise = nullptr;
  AudioFilter* vas = nullptr;
  AudioFilter* gain = nullptr;
  AudioFilter* meter = nullptr;
  if (name == "record" || name == "gate") {
    noise = Make(CreateNoiseFilter, chain->format);
    if (!noise) return false;
    noise->Control(kFilterBypass, 0, 0);
    noise->Control(kNoiseSetLevel, 180, 0);
  }
  if (name == "record" || name == "vas") {
    vas = Make(CreateVasFilter, chain->format);
    if (!vas) return false;
  }
  if (name == "record") {
    gain = Make(CreateGainFilter, chain->format);
    if (!gain) return false;
    gain->Control(kFilterBypass, 0, 0);
    gain->Control(kGainSetStrength, 150, 0);
  }
  if (name == "record" || name == "meter") {
    meter = Make(CreateVolumeFilter, chain->format);
    if (!meter) return false;
    chain->meter = meter;
  }
  AudioFilter* filters[4];
  int count = 0;
  for (AudioFilter* filter : {noise, vas, gain, meter}) {
    if (filter) filters[count++] = filter;
  }
  if (count == 0) return false;
  chain->tail = Link(filters, count);
  chain->roomBytes = static_cast<DWORD>(chain->tail->Control(kFilterOutputBytes, chain->pieceBytes, 0));
  return true;
}

// Reads the file a second at a time and runs each piece through the chain.
int Run(const std::string& name, const char* path) {
  Chain chain;
  if (!MakeChain(name, &chain)) return Fail("cannot make the chain");
  FILE* file = std::fopen(path, "rb");
  if (!file) return Fail("cannot read the input");
  const DWORD second = chain.format.nAvgBytesPerSec;
  std::vector<BYTE> block(second);
  std::vector<BYTE> buffer(std::max<size_t>(chain.roomBytes, second));
  BYTE levels[255];
  size_t written = 0;
  size_t got;
  // A chain that takes a second at a time reads straight into its buffer, as
  // a player's decoder fills it; one that takes less copies its pieces out
  // of the second read.
  const bool whole = chain.pieceBytes == second;
  while ((got = std::fread(whole ? buffer.data() : block.data(), 1, second, file)) > 0) {
    if (whole) {
      AudioBuffer pcm{buffer.data(), static_cast<DWORD>(buffer.size()), static_cast<DWORD>(got)};
      if (!chain.tail->Process(&pcm)) return Fail("the chain failed");
      written += pcm.length;
      continue;
    }
    for (size_t at = 0; at < got; at += chain.pieceBytes) {
      const DWORD length = static_cast<DWORD>(std::min<size_t>(chain.pieceBytes, got - at));
      std::memcpy(buffer.data(), block.data() + at, length);
      AudioBuffer pcm{buffer.data(), static_cast<DWORD>(buffer.size()), length};
      if (!chain.tail->Process(&pcm)) return Fail("the chain failed");
      written += pcm.length;
      if (chain.meter) chain.meter->Control(kVolumeGetLevels, reinterpret_cast<UINT_PTR>(levels), sizeof levels);
    }
  }
  std::fclose(file);
  chain.tail->Release();
  std::printf("%zu\n", written);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: FiltersBench speech|record|gate|vas|meter|eq <file> [seconds]");
  const std::string mode = argv[1];
  if (mode == "speech") return Speech(argv[2], argc > 3 ? std::atoi(argv[3]) : 600);
  return Run(mode, argv[2]);
}
