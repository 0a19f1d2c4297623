// The Ogg Vorbis plug-in's one export: the "ogg" decoder. Encoding is the
// system's own plug-in's ("OGG encoder").
#include <new>

#include "VorbisDecoder.h"
#include "VorbisIcons.h"
#include "audio/codecs/CodecDescriptor.h"

namespace {

// As every factory of the system: TRUE even when allocation failed, with
// *out null then.
BOOL CreateVorbisDecoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = static_cast<Decoder*>(new (std::nothrow) vorbisplugin::VorbisDecoder());
  return TRUE;
}

const CodecDescriptor kFormats[] = {
    {u"ogg", u"ogg\0", kCodecTypeDecoder, IDI_OGG_FILE, CreateVorbisDecoder},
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
