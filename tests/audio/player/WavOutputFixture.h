// A WavePlayer on the file output back end with the manual audio clock:
// what the player tests and the HTTP playback tests share. The output goes
// to out.wav in the test's device root.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/codecs/CodecRegistry.h"
#include "audio/filters/BuiltinFilters.h"
#include "audio/player/PlayerTestSupport.h"
#include "audio/player/WavePlayer.h"
#include "foundation/Allocator.h"
#include "foundation/ErrorStack.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "vocel/audio.h"

namespace playertest {

class WavOutputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateAllocator());
    ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
    m_outPath = testing_support::DeviceRoot() + "/out.wav";
    device::SetAudioOutput("wav:" + m_outPath);
    device::SetAudioClock("0");
  }

  void TearDown() override {
    if (m_player != nullptr) {
      EXPECT_EQ(0, m_player->Release());
    }
    device::SetAudioOutput("");
    device::SetAudioClock("");
  }

  void StartPlayer() {
    CodecRegistry* registry = CreateCodecRegistry();
    ASSERT_NE(nullptr, registry);
    ASSERT_TRUE(registry->Load(GetFormatsKeyPath(), GetBuiltinFilters));
    m_player = static_cast<WavePlayer*>(CreateWavePlayer());
    ASSERT_NE(nullptr, m_player);
    ASSERT_TRUE(m_player->Init(registry, TRUE));
    ASSERT_TRUE(m_player->SetCallback(ReportLog::Callback, &m_log));
  }

  void PlayAndWait() {
    ASSERT_TRUE(m_player->Play());
    Report report;
    ASSERT_TRUE(m_log.WaitFor(kPlayerEventPlay, ++m_plays, &report));
    ASSERT_EQ(1, report.result) << "play failed, error " << TheErrorStack->GetLastCode();
  }

  // The PCM the output received.
  std::vector<BYTE> Output() { return WavData(testing_support::ReadHostFile(m_outPath)); }

  WavePlayer* m_player = nullptr;
  ReportLog m_log;
  std::string m_outPath;
  int m_plays = 0;
};

}  // namespace playertest
