// The plug-in's one export: the list of components it offers.
#include "audio/codecs/CodecDescriptor.h"
#include "plugins/ogg/OggEncoder.h"

namespace {

BOOL CreateOggEncoder(void** out, const CodecEntry* /*entry*/, const CodecEntry* /*table*/) {
  return OggEncoder::Create(out);
}

const CodecDescriptor kFormats[] = {
    {u"OGG encoder", u"ogg\0", kCodecTypeEncoder, 0, CreateOggEncoder},
};

}  // namespace

// Found by name through GetProcAddressW, so it keeps C linkage.
extern "C" __attribute__((visibility("default"))) BOOL GetFormats(const CodecDescriptor** out, int* count,
                                                                  DWORD /*libraryIndex*/) {
  if (out == nullptr || count == nullptr) return FALSE;
  *out = kFormats;
  *count = static_cast<int>(sizeof kFormats / sizeof kFormats[0]);
  return TRUE;
}

// Hosts call the export through GetFormatsFn; this fails to compile if the two drift apart.
[[maybe_unused]] constexpr GetFormatsFn kExportShape = &GetFormats;
