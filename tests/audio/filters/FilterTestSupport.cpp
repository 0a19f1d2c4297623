#include "FilterTestSupport.h"

namespace filter_test {

std::vector<BYTE> Bytes(const std::vector<int16_t>& samples) {
  std::vector<BYTE> bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t sample : samples) {
    const uint16_t bits = static_cast<uint16_t>(sample);
    bytes.push_back(static_cast<BYTE>(bits & 0xFF));
    bytes.push_back(static_cast<BYTE>(bits >> 8));
  }
  return bytes;
}

std::vector<int16_t> Samples(const BYTE* data, DWORD length) {
  std::vector<int16_t> samples;
  for (DWORD i = 0; i + 1 < length; i += 2)
    samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(data[i] | (data[i + 1] << 8))));
  return samples;
}

PcmBuffer::PcmBuffer(const std::vector<int16_t>& samples, DWORD extraBytes)
    : PcmBuffer(filter_test::Bytes(samples), extraBytes) {}

PcmBuffer::PcmBuffer(const std::vector<BYTE>& bytes, DWORD extraBytes) : storage(bytes) {
  storage.resize(bytes.size() + extraBytes, 0xA5);
  buffer.data = storage.data();
  buffer.capacity = static_cast<DWORD>(storage.size());
  buffer.length = static_cast<DWORD>(bytes.size());
}

AudioFilter* Create(CodecFactoryFn factory) {
  void* object = nullptr;
  if (!factory(&object, nullptr, nullptr)) return nullptr;
  return static_cast<AudioFilter*>(object);
}

AudioFilter* CreateOpened(CodecFactoryFn factory, const WAVEFORMATEX& format) {
  AudioFilter* filter = Create(factory);
  if (filter && !filter->Open(&format)) {
    filter->Release();
    return nullptr;
  }
  return filter;
}

}  // namespace filter_test
