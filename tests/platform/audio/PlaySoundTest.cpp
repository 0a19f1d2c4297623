/*
 * Plays sounds through PlaySoundW from a resource, a device file and memory, and compares what
 * reached the output with the source samples. The fixture sends the output to a WAVE file on the
 * host, which PlayedData reads back without its header. The asynchronous test holds the clock
 * still instead, so that a sound is surely playing when it is interrupted.
 */
#include <gtest/gtest.h>
#include <vocel/audio.h>

#include "WaveTestSupport.h"
#include "support/TestDevice.h"

namespace {

// A WAVE resource of the program (the record-begin sound).
const WORD kSoundId = 1216;

// Returns the whole resource, header included, or an empty string when it is not found, which the
// size check of the caller turns into a failure.
std::string ResourceBytes() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kSoundId), u"WAVE");
  if (!found)
    return "";
  const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return std::string(data, SizeofResource(nullptr, found));
}

class PlaySound : public testing::Test {
 protected:
  void SetUp() override {
    m_path = testing_support::DeviceRoot() + "/sound.wav";
    device::SetAudioOutput("wav:" + m_path);
    device::SetAudioClock("0");
  }

  // 44 bytes is the length of a plain PCM WAVE header: RIFF, a 16-byte fmt chunk and the data
  // chunk's own header.
  std::string PlayedData() { return testing_support::ReadHostFile(m_path).substr(44); }

  std::string m_path;
};

TEST_F(PlaySound, ResourcePlaysItsSamplesThroughTheOutput) {
  std::string wave = ResourceBytes();
  ASSERT_GT(wave.size(), 44u);
  ASSERT_EQ(wave.compare(36, 4, "data"), 0) << "the test reads the samples after a plain header";
  ASSERT_TRUE(PlaySoundW(MAKEINTRESOURCEW(kSoundId), nullptr, SND_RESOURCE | SND_SYNC));
  EXPECT_EQ(PlayedData(), wave.substr(44));
}

TEST_F(PlaySound, DeviceFileAndMemoryImagePlay) {
  WAVEFORMATEX format = wavetest::Pcm(8000, 1, 16);
  std::vector<BYTE> pcm = wavetest::Pcm16(500, [](size_t i) { return static_cast<int>(i * 50) - 12000; });
  std::string wave = wavetest::WavBytes(format, pcm);
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\beep.wav"), wave));
  // Without SND_ASYNC the call returns after the sound has played, so the file can be read right
  // away.
  ASSERT_TRUE(PlaySoundW(u"\\My Documents\\beep.wav", nullptr, SND_FILENAME));
  EXPECT_EQ(PlayedData(), std::string(pcm.begin(), pcm.end()));
  ASSERT_TRUE(PlaySoundW(reinterpret_cast<LPCWSTR>(wave.data()), nullptr, SND_MEMORY));
  EXPECT_EQ(PlayedData(), std::string(pcm.begin(), pcm.end()));
}

TEST_F(PlaySound, AsyncSoundStopsOnRequestAndNoStopRefusesToInterrupt) {
  device::SetAudioClock("manual");  // the looping sound never ends by itself
  ASSERT_TRUE(PlaySoundW(MAKEINTRESOURCEW(kSoundId), nullptr, SND_RESOURCE | SND_ASYNC | SND_LOOP));
  // SND_NOSTOP makes the call fail while another sound is playing instead of replacing it.
  EXPECT_FALSE(PlaySoundW(MAKEINTRESOURCEW(kSoundId), nullptr, SND_RESOURCE | SND_ASYNC | SND_NOSTOP));
  // A null sound name stops the current sound.
  EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
  // The manual clock was not advanced, so the loop was playing without having consumed a byte.
  EXPECT_EQ(device::AudioBytesPlayed(), 0u);
  EXPECT_TRUE(PlaySoundW(MAKEINTRESOURCEW(kSoundId), nullptr, SND_RESOURCE | SND_ASYNC | SND_NOSTOP))
      << "nothing plays any more";
  EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
}

TEST_F(PlaySound, MissingOrDamagedSoundsFail) {
  EXPECT_FALSE(PlaySoundW(MAKEINTRESOURCEW(4321), nullptr, SND_RESOURCE));
  EXPECT_FALSE(PlaySoundW(u"\\My Documents\\none.wav", nullptr, SND_FILENAME));
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\bad.wav"), "RIFF\x04\0\0\0WAVX"));
  EXPECT_FALSE(PlaySoundW(u"\\My Documents\\bad.wav", nullptr, SND_FILENAME));
  device::SetAudioOutput("none");
  EXPECT_FALSE(PlaySoundW(MAKEINTRESOURCEW(kSoundId), nullptr, SND_RESOURCE)) << "no output device";
}

}  // namespace
