// The MP3 plug-in's one export: the "mp3" decoder and the "MP3 encoder".
#include "../PluginExport.h"
#include "Mp3Decoder.h"
#include "Mp3Encoder.h"
#include "Mp3Icons.h"

namespace {

const CodecDescriptor kFormats[] = {
    {u"mp3", u"mp3\0", kCodecTypeDecoder, IDI_MP3_FILE, codecs::Create<mp3plugin::Mp3Decoder, Decoder>},
    {u"MP3 encoder", u"mp3\0", kCodecTypeEncoder, 0, codecs::Create<mp3plugin::Mp3Encoder, Encoder>},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL GetFormats(const CodecDescriptor** out, int* count, DWORD) {
  return codecs::HandOutFormats(kFormats, out, count);
}

[[maybe_unused]] constexpr GetFormatsFn kExportShape = &GetFormats;
