#include "app/transport/FakeEncoders.h"

#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/codecs/Encoder.h"

namespace format_test {
namespace {

// What a fake encoder accepts and answers.
struct Behaviour {
  int levels;
  bool onlyMono16;  // else every format
  bool nothing;     // accepts no format
};

class FakeEncoder final : public Encoder {
 public:
  explicit FakeEncoder(Behaviour behaviour) : m_behaviour(behaviour) {}
  BOOL Open(Stream*, const FormatBlock*) override { return FALSE; }
  BOOL Encode(AudioBuffer*) override { return FALSE; }
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override {
    const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(a);
    switch (id) {
      case kEncoderQualityLevels:
        return m_behaviour.levels;
      case kEncoderAcceptsFormat:
        if (m_behaviour.nothing)
          return 0;
        return !m_behaviour.onlyMono16 || (format->nChannels == 1 && format->wBitsPerSample == 16);
      case kEncoderBitrateKbps:
        // 8 kbit/s per level above the lowest, plus a kbit/s per kHz.
        return format ? static_cast<int>(8 * (b + 1) + format->nSamplesPerSec / 1000) : 0;
      default:
        return 0;
    }
  }
  void GetFormat(FormatBlock** out) override { *out = &m_format; }
  BOOL Finish() override { return TRUE; }
  LONG AddRef() override { return ++m_count; }
  LONG Release() override {
    const LONG count = --m_count;
    if (count == 0)
      delete this;
    return count;
  }

 private:
  Behaviour m_behaviour;
  FormatBlock m_format = {};
  LONG m_count = 1;
};

template <int levels, bool onlyMono16, bool nothing>
BOOL MakeEncoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = static_cast<Encoder*>(new FakeEncoder({levels, onlyMono16, nothing}));
  return TRUE;
}

BOOL NoEncoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = nullptr;
  return TRUE;
}

const CodecDescriptor kComponents[] = {
    {u"Wave decoder", u"wav\0", kCodecTypeDecoder, 0, NoEncoder},
    {u"Mono encoder", u"mon\0", kCodecTypeEncoder, 0, MakeEncoder<5, true, false>},
    {u"Any encoder", u"any\0", kCodecTypeEncoder, 0, MakeEncoder<1, false, false>},
    {u"Deaf encoder", u"dea\0", kCodecTypeEncoder, 0, MakeEncoder<0, false, true>},
    {u"Broken encoder", u"bro\0", kCodecTypeEncoder, 0, NoEncoder},
    {u"Encoder with a name of 31 chars", u"fit\0", kCodecTypeEncoder, 0, MakeEncoder<1, false, false>},
    {u"Encoder with a name of 32 chars!", u"lng\0", kCodecTypeEncoder, 0, MakeEncoder<1, false, false>},
};

BOOL TestFormats(const CodecDescriptor** out, int* count, DWORD) {
  *out = kComponents;
  *count = sizeof kComponents / sizeof kComponents[0];
  return TRUE;
}

}  // namespace

CodecRegistry* CreateFakeEncoderRegistry() {
  CodecRegistry* registry = CreateCodecRegistry();
  if (registry && !registry->Load(nullptr, TestFormats)) {
    registry->Release();
    return nullptr;
  }
  return registry;
}

}  // namespace format_test
