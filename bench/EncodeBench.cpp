// Bench driver: encodes a raw 16-bit PCM file with Sonarix.dll the way the
// recorder does (100 ms buffers) into an Ogg file.
//   EncodeBench <Sonarix.dll> <in.raw> <rate> <channels> <level> <out.ogg>
// Not part of the system: it runs on the host and loads the plug-in directly.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <dlfcn.h>

#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/Encoder.h"

namespace {

// The writer's job in the recorder, done with stdio for the bench.
class FileOutput final : public Stream {
 public:
  // Borrows file: Release and the destructor leave it open, since main keeps this object on its
  // stack and closes the file itself once the encoder is released.
  explicit FileOutput(FILE* file) : m_file(file) {}
  ~FileOutput() override = default;
  HANDLE GetHandle() override { return m_file; }
  void SetBufferSize(DWORD) override {}
  DWORD Read(void*, DWORD) override { return 0; }
  DWORD GetBuffer(const BYTE**, DWORD*) override { return 0; }
  // With an item size of 1, fwrite answers bytes, so a short write shows as fewer than count, as
  // Stream::Write promises.
  DWORD Write(const void* buffer, DWORD count) override {
    return static_cast<DWORD>(std::fwrite(buffer, 1, count, m_file));
  }
  DWORD Seek(LONG, DWORD) override { return 0; }
  DWORD Tell() override { return static_cast<DWORD>(std::ftell(m_file)); }
  DWORD GetSize() override { return 0; }
  BOOL IsEof() override { return FALSE; }
  BOOL Query(DWORD, DWORD) override { return FALSE; }
  DWORD GetLastError() override { return 0; }
  void Release() override {}

 private:
  FILE* m_file;
};

int Fail(const char* what) {
  std::fprintf(stderr, "EncodeBench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) return Fail("usage: EncodeBench <Sonarix.dll> <in.raw> <rate> <channels> <level> <out.ogg>");
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(dlerror());
  GetFormatsFn getFormats = reinterpret_cast<GetFormatsFn>(dlsym(library, "GetFormats"));
  const CodecDescriptor* descriptors = nullptr;
  int count = 0;
  // The first descriptor is used below, so an empty list fails just like a missing export.
  if (getFormats == nullptr || !getFormats(&descriptors, &count, 0) || count < 1) return Fail("no GetFormats");

  FormatBlock format{};
  format.format.wFormatTag = WAVE_FORMAT_PCM;
  format.format.nChannels = static_cast<WORD>(std::atoi(argv[4]));
  format.format.nSamplesPerSec = static_cast<DWORD>(std::atol(argv[3]));
  format.format.wBitsPerSample = 16;
  // Two bytes a sample: 16000 Hz mono gives blocks of 2 bytes and 32000 bytes a second, 44100 Hz
  // stereo blocks of 4 and 176400.
  format.format.nBlockAlign = static_cast<WORD>(format.format.nChannels * 2);
  format.format.nAvgBytesPerSec = format.format.nSamplesPerSec * format.format.nBlockAlign;
  format.format.cbSize = kFormatBlockCbSize;
  format.quality = static_cast<BYTE>(std::atoi(argv[5]));

  FILE* in = std::fopen(argv[2], "rb");
  FILE* out = std::fopen(argv[6], "wb");
  if (in == nullptr || out == nullptr) return Fail("cannot open the files");
  FileOutput output(out);

  void* object = nullptr;
  descriptors[0].factory(&object, nullptr, nullptr);
  Encoder* encoder = static_cast<Encoder*>(object);
  if (encoder == nullptr || !encoder->Open(&output, &format)) return Fail("cannot open the encoder");

  // A tenth of a second of PCM: 32000 bytes a second give a chunk of 3200.
  std::vector<BYTE> chunk(format.format.nAvgBytesPerSec / 10);
  bool ok = true;
  size_t got;
  // A short last read is encoded too, with got as the length and the whole chunk as the capacity;
  // the loop ends when nothing is read or the encoder refuses a buffer.
  while (ok && (got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
    AudioBuffer buffer{chunk.data(), static_cast<DWORD>(chunk.size()), static_cast<DWORD>(got)};
    ok = encoder->Encode(&buffer);
  }
  // Finish runs only if every chunk was accepted. The encoder is released either way, and before
  // out is closed, because it was opened on output, which writes there.
  ok = ok && encoder->Finish();
  encoder->Release();
  std::fclose(in);
  // stdio may hold the last bytes back until fclose, so a failure here fails the run.
  if (std::fclose(out) != 0) ok = false;
  return ok ? 0 : Fail("encoding failed");
}
