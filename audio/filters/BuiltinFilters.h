// The built-in filter table: the audio filters the engine offers by name
// beside the components of plug-in libraries. The codec registry merges it
// like a library's GetFormats (library index -1).
#pragma once

#include "audio/codecs/CodecDescriptor.h"

// Stores the table (followed by an all-zero row that is not counted) and its
// row count; FALSE when out or count is null. The table is static.
BOOL GetBuiltinFilters(const CodecDescriptor** out, int* count, DWORD libraryIndex);
