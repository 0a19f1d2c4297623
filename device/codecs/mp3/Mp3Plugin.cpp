// The MP3 plug-in's one export: the "mp3" decoder and the "MP3 encoder".
#include <new>

#include "Mp3Decoder.h"
#include "Mp3Encoder.h"
#include "Mp3Icons.h"
#include "audio/codecs/CodecDescriptor.h"

namespace {

// As every factory of the system: TRUE even when allocation failed, with
// *out null then.
BOOL CreateMp3Decoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = static_cast<Decoder*>(new (std::nothrow) mp3plugin::Mp3Decoder());
  return TRUE;
}

BOOL CreateMp3Encoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = static_cast<Encoder*>(new (std::nothrow) mp3plugin::Mp3Encoder());
  return TRUE;
}

const CodecDescriptor kFormats[] = {
    {u"mp3", u"mp3\0", kCodecTypeDecoder, IDI_MP3_FILE, CreateMp3Decoder},
    {u"MP3 encoder", u"mp3\0", kCodecTypeEncoder, 0, CreateMp3Encoder},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL GetFormats(const CodecDescriptor** out, int* count, DWORD) {
  if (!out || !count)
    return FALSE;
  *out = kFormats;
  *count = static_cast<int>(sizeof kFormats / sizeof kFormats[0]);
  return TRUE;
}

[[maybe_unused]] constexpr GetFormatsFn kExportShape = &GetFormats;
