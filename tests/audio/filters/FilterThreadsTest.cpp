// Filters are configured from the UI thread while a worker runs audio
// through the chain: every operation takes the filter's own lock, and
// Process holds it while it runs the upstream (tail to head). A broken lock
// order hangs this test; a missing lock shows under the sanitizers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FilterTestSupport.h"
#include "audio/filters/GainFilter.h"
#include "audio/filters/NoiseFilter.h"
#include "audio/filters/VasFilter.h"
#include "audio/filters/VolumeFilter.h"

namespace {

using namespace filter_test;

TEST(FilterThreads, ControlsFromAnotherThreadWhileTheChainRuns) {
  const WAVEFORMATEX format = Pcm(16000, 1);
  FilterRef noise(CreateOpened(CreateNoiseFilter, format));
  FilterRef vas(CreateOpened(CreateVasFilter, format));
  FilterRef gain(CreateOpened(CreateGainFilter, format));
  FilterRef meter(CreateOpened(CreateVolumeFilter, format));
  ASSERT_TRUE(noise && vas && gain && meter);
  Link(vas.get(), noise.get());
  Link(gain.get(), vas.get());
  Link(meter.get(), gain.get());

  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread capture([&] {
    std::vector<int16_t> samples(1600);
    for (int buffer = 0; buffer < 400; ++buffer) {
      for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(buffer % 5 < 2 ? 0 : ((i * 7919) % 4001) * 6 - 12000);
      const DWORD length = static_cast<DWORD>(samples.size() * 2);
      PcmBuffer pcm(samples, static_cast<DWORD>(meter->Control(kFilterOutputBytes, length, 0)) - length);
      if (!meter->Process(&pcm.buffer)) ++failures;
    }
    done = true;
  });

  BYTE levels[255];
  for (UINT_PTR round = 0; !done; ++round) {
    noise->Control(kFilterBypass, round % 3 == 0, 0);
    noise->Control(kNoiseSetLevel, 128 + round % 128, 0);
    vas->Control(kFilterBypass, round % 7 == 0, 0);
    gain->Control(kFilterBypass, round % 2, 0);
    gain->Control(kGainSetStrength, 50 * (round % 6), 0);
    meter->Control(kVolumeGetLevels, reinterpret_cast<UINT_PTR>(levels), sizeof levels);
    AudioFilter* upstream = nullptr;
    meter->GetUpstream(&upstream);
    if (upstream) upstream->Release();
  }
  capture.join();
  EXPECT_EQ(failures, 0);
  meter->SetUpstream(nullptr);
  gain->SetUpstream(nullptr);
  vas->SetUpstream(nullptr);
}

}  // namespace
