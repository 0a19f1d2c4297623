// The Ogg Vorbis plug-in's one export: the "ogg" decoder. Encoding is the
// system's own plug-in's ("OGG encoder").
#include "../PluginExport.h"
#include "VorbisDecoder.h"
#include "VorbisIcons.h"

namespace {

const CodecDescriptor kFormats[] = {
    {u"ogg", u"ogg\0", kCodecTypeDecoder, IDI_OGG_FILE, codecs::Create<vorbisplugin::VorbisDecoder, Decoder>},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL GetFormats(const CodecDescriptor** out, int* count, DWORD) {
  return codecs::HandOutFormats(kFormats, out, count);
}

[[maybe_unused]] constexpr GetFormatsFn kExportShape = &GetFormats;
