#include "FilterTestSupport.h"

#include <gtest/gtest.h>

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

void StoreBytes(const WCHAR* key, const WCHAR* name, DWORD type, const std::vector<BYTE>& bytes) {
  HKEY handle = nullptr;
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
  BYTE bytes[64];
  DWORD size = sizeof bytes, type = 0;
  const LONG result = RegQueryValueExW(handle, name, nullptr, &type, bytes, &size);
  RegCloseKey(handle);
  if (result != ERROR_SUCCESS) return {};
  return std::vector<BYTE>(bytes, bytes + size);
}

}  // namespace filter_test
