// The WAV plug-in's one export: a WAV decoder and the "WAV encoder".
#include <new>

#include "WavDecoder.h"
#include "WavEncoder.h"
#include "WavIcons.h"
#include "audio/codecs/CodecDescriptor.h"

namespace {

// As every factory of the system: TRUE even when allocation failed, with
// *out null then.
BOOL CreateWavDecoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = static_cast<Decoder*>(new (std::nothrow) wavplugin::WavDecoder());
  return TRUE;
}

BOOL CreateLentHeaderWavDecoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = static_cast<Decoder*>(new (std::nothrow) wavplugin::WavDecoder(wavplugin::WavDecoder::HeaderAccess::Lent));
  return TRUE;
}

BOOL CreateWavEncoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = static_cast<Encoder*>(new (std::nothrow) wavplugin::WavEncoder());
  return TRUE;
}

const CodecDescriptor kFormats[] = {
    {u"wav", u"wav\0", kCodecTypeDecoder, IDI_WAV_FILE, CreateWavDecoder},
    // WAV files named .lwav, whose header the decoder parses in place.
    {u"lwav", u"lwav\0", kCodecTypeDecoder, 0, CreateLentHeaderWavDecoder},
    {u"WAV encoder", u"wav\0", kCodecTypeEncoder, 0, CreateWavEncoder},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL GetFormats(const CodecDescriptor** out, int* count, DWORD) {
  if (!out || !count)
    return FALSE;
  *out = kFormats;
#ifdef BROKEN_FORMATS
  *count = -1;
#else
  *count = static_cast<int>(sizeof kFormats / sizeof kFormats[0]);
#endif
  return TRUE;
}

[[maybe_unused]] constexpr GetFormatsFn kExportShape = &GetFormats;
