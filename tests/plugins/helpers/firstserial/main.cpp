// sonarix_firstserial <device path of Sonarix.dll>
// Prints the serial of the first Ogg stream this process encodes. Nothing
// here draws from rand first, so it is the generator's first value.
#include <cstdio>
#include <string>

#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/Encoder.h"
#include "windows.h"

namespace {

// Keeps only the first page header's serial (bytes 14-17, little-endian).
class FirstPageSerial final : public Stream {
 public:
  ~FirstPageSerial() override = default;
  unsigned long Serial() const {
    // Until 18 bytes have arrived the serial is incomplete, and 0 is returned instead.
    if (m_bytes.size() < 18) return 0;
    // Each byte is made unsigned first, or a value from 0x80 up would be sign-extended and
    // overwrite the higher bytes. The top byte is widened before its shift so that it does not
    // land in the sign bit of an int.
    return static_cast<unsigned char>(m_bytes[14]) | static_cast<unsigned char>(m_bytes[15]) << 8 |
           static_cast<unsigned char>(m_bytes[16]) << 16 | static_cast<unsigned long>(static_cast<unsigned char>(m_bytes[17])) << 24;
  }
  HANDLE GetHandle() override { return this; }
  void SetBufferSize(DWORD) override {}
  DWORD Read(void*, DWORD) override { return 0; }
  DWORD GetBuffer(const BYTE**, DWORD*) override { return 0; }
  // Reports each write as complete, so the encoder never sees a failure. Bytes are stored only
  // until the header fields are covered, and later data is dropped.
  DWORD Write(const void* buffer, DWORD count) override {
    if (m_bytes.size() < 18) m_bytes.append(static_cast<const char*>(buffer), count);
    return count;
  }
  DWORD Seek(LONG, DWORD) override { return 0; }
  DWORD Tell() override { return 0; }
  DWORD GetSize() override { return 0; }
  BOOL IsEof() override { return FALSE; }
  BOOL Query(DWORD, DWORD) override { return FALSE; }
  DWORD GetLastError() override { return 0; }
  void Release() override {}

 private:
  std::string m_bytes;
};

// Turns each byte into one UTF-16 unit, which is right for ASCII paths only.
std::u16string Widen(const char* text) {
  std::u16string wide;
  for (; *text; ++text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  // Each step that can fail has its own exit code, from 2 to 6, so the calling test can tell where
  // it stopped.
  if (argc != 2) return 2;
  HMODULE library = LoadLibraryW(Widen(argv[1]).c_str());
  if (library == nullptr) return 3;
  GetFormatsFn getFormats = reinterpret_cast<GetFormatsFn>(GetProcAddressW(library, u"GetFormats"));
  const CodecDescriptor* descriptors = nullptr;
  int count = 0;
  if (getFormats == nullptr || !getFormats(&descriptors, &count, 0) || count < 1) return 4;
  void* object = nullptr;
  // The factory's answer is not looked at. The object starts as null, so an untouched pointer is
  // caught below.
  descriptors[0].factory(&object, nullptr, nullptr);
  Encoder* encoder = static_cast<Encoder*>(object);
  if (encoder == nullptr) return 5;

  FormatBlock format{};
  // The values follow the order of the wave format fields: 8000 samples of 2 bytes make 16000
  // bytes a second, with a block align of 2.
  format.format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, kFormatBlockCbSize};
  FirstPageSerial output;
  // No audio is encoded, since the serial is already in the first header page. Finish is called
  // only when Open succeeded.
  const bool ok = encoder->Open(&output, &format) && encoder->Finish();
  encoder->Release();
  if (!ok) return 6;
  std::printf("%lu\n", output.Serial());
  return 0;
}
