// The recorder's encoder door: forwarding under the lock, the target's
// reference count, and the encoder that writes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include "audio/recorder/EncoderProxy.h"
#include "audio/codecs/NullEncoder.h"

namespace {

// The byte rate follows from the other fields: 16000 samples of one channel at 2 bytes each make
// 32000 bytes a second.
FormatBlock Format16kMono() {
  FormatBlock format = {};
  format.format = {WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, kFormatBlockCbSize};
  format.quality = 3;
  return format;
}

class EncoderProxyFixture : public testing::Test {
 protected:
  EncoderProxyFixture() {
    InitializeCriticalSection(&m_lock);
    m_proxy.SetLock(&m_lock);
  }
  ~EncoderProxyFixture() override { DeleteCriticalSection(&m_lock); }

  CRITICAL_SECTION m_lock;
  EncoderProxy m_proxy;
};

// Records whether the proxy's lock was held during each call.
class LockProbeEncoder final : public Encoder {
 public:
  explicit LockProbeEncoder(CRITICAL_SECTION* lock) : m_lock(lock) {}
  BOOL Open(Stream*, const FormatBlock*) override { return Probe(); }
  BOOL Encode(AudioBuffer*) override { return Probe(); }
  // The 7 differs from the 0 the proxy answers without a target, so a test can tell that the
  // target's own result came back.
  int Control(DWORD, UINT_PTR, UINT_PTR) override { return Probe() ? 7 : 0; }
  void GetFormat(FormatBlock** out) override { *out = Probe() ? &m_format : nullptr; }
  BOOL Finish() override { return Probe(); }
  LONG AddRef() override { return ++m_count; }
  LONG Release() override { return --m_count; }
  int unlockedCalls = 0;
  LONG m_count = 1;

 private:
  // Another thread cannot enter a lock this thread holds.
  BOOL Probe() {
    // Lives on the caller's stack, which works because Probe waits for the helper thread before it
    // reads the result or returns.
    struct Try {
      CRITICAL_SECTION* lock;
      BOOL entered;
    } attempt{m_lock, FALSE};
    // A critical section lets its owner enter again, so a try on the calling thread would succeed
    // even while locked; only a second thread can tell. It tries without blocking, so the wait
    // below ends although the caller holds the lock.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
          auto* a = static_cast<Try*>(p);
          a->entered = TryEnterCriticalSection(a->lock);
          // A thread that ended while owning the lock would leave it taken, and the next call
          // through the proxy would hang.
          if (a->entered)
            LeaveCriticalSection(a->lock);
          return 0;
        },
        &attempt, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (attempt.entered)
      ++unlockedCalls;
    // An unlocked call still succeeds and shows only in unlockedCalls.
    return TRUE;
  }
  CRITICAL_SECTION* m_lock;
  FormatBlock m_format = {};
};

}  // namespace

TEST_F(EncoderProxyFixture, AnswersZeroWithoutTarget) {
  const FormatBlock format = Format16kMono();
  AudioBuffer buffer = {};
  // Starts as a non-null address that is never read through, so the null check below proves that
  // GetFormat wrote to it.
  FormatBlock* out = reinterpret_cast<FormatBlock*>(&buffer);
  EXPECT_FALSE(m_proxy.Open(nullptr, &format));
  EXPECT_FALSE(m_proxy.Encode(&buffer));
  EXPECT_EQ(0, m_proxy.Control(202, 0, 0));
  m_proxy.GetFormat(&out);
  EXPECT_EQ(nullptr, out);
  EXPECT_FALSE(m_proxy.Finish());
  EXPECT_EQ(0, m_proxy.AddRef());
  EXPECT_EQ(0, m_proxy.Release());
}

TEST_F(EncoderProxyFixture, ForwardsEveryOperationUnderTheLock) {
  LockProbeEncoder target(&m_lock);
  // The target may live on the stack because its Release only counts and never deletes.
  m_proxy.SetTarget(&target);
  const FormatBlock format = Format16kMono();
  AudioBuffer buffer = {};
  FormatBlock* out = nullptr;
  EXPECT_TRUE(m_proxy.Open(nullptr, &format));
  EXPECT_TRUE(m_proxy.Encode(&buffer));
  EXPECT_EQ(7, m_proxy.Control(202, 0, 0));
  m_proxy.GetFormat(&out);
  EXPECT_NE(nullptr, out);
  EXPECT_TRUE(m_proxy.Finish());
  EXPECT_EQ(0, target.unlockedCalls);
}

TEST_F(EncoderProxyFixture, ForgetsTheTargetWhenItsLastReferenceGoes) {
  Encoder* encoder = CreateNullEncoder();
  ASSERT_NE(nullptr, encoder);
  m_proxy.SetTarget(encoder);
  // The encoder starts with one reference and SetTarget adds none, so the count goes 2, 1, 0
  // through the proxy.
  EXPECT_EQ(2, m_proxy.AddRef());
  EXPECT_EQ(1, m_proxy.Release());
  EXPECT_EQ(encoder, m_proxy.GetTarget());
  EXPECT_EQ(0, m_proxy.Release());
  // The encoder pointer must not be used from here on; only the proxy's own pointer is checked.
  EXPECT_EQ(nullptr, m_proxy.GetTarget());
  EXPECT_EQ(0, m_proxy.Release()) << "a forgotten target is never released twice";
}

TEST(NullEncoder, KeepsTheFormatAndAcceptsAudioWithoutWriting) {
  Encoder* encoder = CreateNullEncoder();
  ASSERT_NE(nullptr, encoder);
  FormatBlock* stored = nullptr;
  encoder->GetFormat(&stored);
  ASSERT_NE(nullptr, stored);
  EXPECT_EQ(0, stored->format.nSamplesPerSec) << "zeroed before Open";

  EXPECT_FALSE(encoder->Open(nullptr, nullptr));
  const FormatBlock format = Format16kMono();
  EXPECT_TRUE(encoder->Open(nullptr, &format));
  // Fetched again, so the comparison doesn't rely on Open keeping the same block.
  encoder->GetFormat(&stored);
  EXPECT_EQ(0, memcmp(&format, stored, sizeof(FormatBlock)));

  BYTE pcm[64] = {};
  AudioBuffer buffer{pcm, sizeof pcm, sizeof pcm};
  EXPECT_TRUE(encoder->Encode(&buffer));
  for (DWORD id : {0u, 202u, 203u, 204u, 0xFFFFFFFFu})
    EXPECT_EQ(0, encoder->Control(id, 1, 1)) << id;
  EXPECT_TRUE(encoder->Finish());
  EXPECT_EQ(2, encoder->AddRef());
  EXPECT_EQ(1, encoder->Release());
  // Gives up the reference from creation; stored must not be read afterwards either.
  EXPECT_EQ(0, encoder->Release());
}
