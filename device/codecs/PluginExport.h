// What the device's MP3 and Ogg Vorbis plug-ins share for their one export,
// GetFormats, and the factories its descriptors name.
#pragma once

#include <cstddef>
#include <new>

#include "audio/codecs/CodecDescriptor.h"

namespace codecs {

// A factory in the system's manner: TRUE even when allocation failed, with
// *out null then. Interface is the component's interface (Decoder, Encoder),
// whose pointer the host takes *out for.
template <class Component, class Interface>
BOOL Create(void** out, const CodecEntry*, const CodecEntry*) {
  *out = static_cast<Interface*>(new (std::nothrow) Component());
  return TRUE;
}

// GetFormats' answer: the library's static descriptor table and its length;
// FALSE when either output is missing.
template <size_t N>
BOOL HandOutFormats(const CodecDescriptor (&formats)[N], const CodecDescriptor** out, int* count) {
  if (!out || !count)
    return FALSE;
  *out = formats;
  *count = static_cast<int>(N);
  return TRUE;
}

}  // namespace codecs
