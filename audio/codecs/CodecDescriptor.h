// How a component library offers its encoders, decoders and filters.
#pragma once

#include <cstddef>

#include "win/types.h"

// The codec registry's row for one component (defined with the registry).
struct CodecEntry;

// Creates one component and gives it its first reference. Decoder and encoder
// factories get the registry's row for the component and the whole row table;
// filter factories get (out, entry) and a null table. Every factory of the
// system ignores all but out and returns TRUE even when it could not allocate:
// *out is null then, so callers test *out as well as the result.
typedef BOOL (*CodecFactoryFn)(void** out, const CodecEntry* entry, const CodecEntry* table);

// Component kinds (CodecDescriptor::type).
constexpr DWORD kCodecTypeFilter = 1;
constexpr DWORD kCodecTypeDecoder = 2;
constexpr DWORD kCodecTypeEncoder = 4;

// One component offered by a library. A library hands out its descriptors as
// one static array; the array and the strings it points to stay valid while
// the library is loaded. Pointer fields follow the host's pointer size (20
// bytes on a 32-bit host).
struct CodecDescriptor {
  // Display name, also the key by which encoders and filters are created
  // ("OGG encoder", "Eq Audio Filter").
  const WCHAR* name;
  // File extensions without dot, each NUL-terminated, the list ended by an
  // empty string (u"ogg\0"); null for components without extensions.
  const WCHAR* extensions;
  DWORD type;    // kCodecType...
  DWORD iconId;  // icon resource id inside the offering library; 0 = none
  CodecFactoryFn factory;
};

static_assert(sizeof(CodecDescriptor) == 3 * sizeof(void*) + 8, "CodecDescriptor has no hidden padding");

// The one export of a component library, looked up by the name "GetFormats".
// Stores the library's descriptor array and its length; FALSE when out or
// count is null. The host passes its index for the library as the third
// argument; libraries ignore it.
typedef BOOL (*GetFormatsFn)(const CodecDescriptor** out, int* count, DWORD libraryIndex);
