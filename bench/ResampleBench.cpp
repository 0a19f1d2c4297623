// Bench driver of the resample filter, run by bench/resample.sh.
//   ResampleBench convert <in.raw> <out.raw> <inRate> <outRate> <quality>
//       converts 16-bit stereo PCM a second at a time
//   ResampleBench snr <file.raw> <rate> <tone>
//       the signal-to-noise ratio (dB) of a 16-bit stereo recording of one
//       tone: the tone is fitted (amplitude and phase) to each block of 512
//       frames, short enough that a converter's rounding of the rate ratio
//       does not show as noise; the rest counts as noise. The first and last
//       0.1 s are left out (both converters start from silence).
// Not part of the system: a host program linked with the audio library.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/filters/ResampleFilter.h"
#include "bench/BenchPcm.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "ResampleBench: %s\n", what);
  return 1;
}

int Convert(const char* inPath, const char* outPath, DWORD inRate, DWORD outRate, int quality) {
  void* object = nullptr;
  CreateResampleFilter(&object, nullptr, nullptr);
  AudioFilter* filter = static_cast<AudioFilter*>(object);
  const WAVEFORMATEX in = Pcm(inRate, 2), out = Pcm(outRate, 2);
  if (!filter || !filter->Open(&in)) return Fail("cannot open the filter");
  filter->Control(kResampleSetOutFormat, reinterpret_cast<UINT_PTR>(&out), 0);
  filter->Control(kResampleSetQuality, static_cast<UINT_PTR>(quality), 0);
  FILE* source = std::fopen(inPath, "rb");
  FILE* target = std::fopen(outPath, "wb");
  if (!source || !target) return Fail("cannot open the files");
  const size_t second = inRate * 4u;
  const size_t room = std::max<size_t>(second, filter->Control(kFilterOutputBytes, second, 0));
  std::vector<BYTE> bytes(room);
  size_t read;
  while ((read = std::fread(bytes.data(), 1, second, source)) > 0) {
    AudioBuffer buffer{bytes.data(), static_cast<DWORD>(room), static_cast<DWORD>(read)};
    if (!filter->Process(&buffer)) return Fail("conversion failed");
    std::fwrite(bytes.data(), 1, buffer.length, target);
  }
  std::fclose(source);
  std::fclose(target);
  filter->Release();
  return 0;
}

int SignalToNoise(const char* path, double rate, double tone) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return Fail("cannot open the recording");
  std::vector<int16_t> samples;
  int16_t block[4096];
  size_t read;
  while ((read = std::fread(block, 2, 4096, file)) > 0) samples.insert(samples.end(), block, block + read);
  std::fclose(file);
  const size_t frames = samples.size() / 2, skip = static_cast<size_t>(rate / 10), length = 512;
  const double omega = 2 * M_PI * tone / rate;
  double signal = 0, noise = 0;
  for (size_t start = skip; start + length + skip <= frames; start += length) {
    for (int ch = 0; ch < 2; ++ch) {
      double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
      for (size_t i = start; i < start + length; ++i) {
        const double s = std::sin(omega * i), c = std::cos(omega * i), y = samples[2 * i + ch];
        ss += s * s, sc += s * c, cc += c * c, ys += y * s, yc += y * c;
      }
      const double det = ss * cc - sc * sc;
      const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
      for (size_t i = start; i < start + length; ++i) {
        const double ideal = a * std::sin(omega * i) + b * std::cos(omega * i);
        const double error = samples[2 * i + ch] - ideal;
        signal += ideal * ideal;
        noise += error * error;
      }
    }
  }
  if (signal == 0) return Fail("no tone");
  std::printf("%.1f\n", 10 * std::log10(signal / std::max(noise, 1e-9)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "convert" && argc == 7)
    return Convert(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
  if (mode == "snr" && argc == 5) return SignalToNoise(argv[2], std::atof(argv[3]), std::atof(argv[4]));
  return Fail("usage: ResampleBench convert <in> <out> <inRate> <outRate> <quality> | snr <file> <rate> <tone>");
}
