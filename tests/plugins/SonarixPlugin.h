// Reaches Sonarix.dll as the host does: by its one export, GetFormats, and the
// factory of the descriptor it lists.
#pragma once

#include <string>

#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/Encoder.h"
#include "audio/codecs/FormatBlock.h"
#include "audio/streams/Stream.h"

namespace sonarix {

// Where the tests put the plug-in on the device, as an installer would.
extern const WCHAR kDevicePath[];

// Copies the built Sonarix.dll into the current device root's program folder.
bool Stage();

// The export, found as the codec registry finds it: LoadLibraryW of the
// staged library, then GetProcAddressW by name. Null when either is missing.
GetFormatsFn LoadGetFormats();

// A new encoder made by the library's "OGG encoder" factory (one reference).
Encoder* CreateEncoder();

FormatBlock MakeFormat(DWORD rate, WORD channels, BYTE quality, WORD bitsPerSample = 16);

// Results of running one encoder over some PCM.
struct EncodeResult {
  BOOL opened = FALSE;
  BOOL encoded = FALSE;  // every Encode call succeeded
  int encodeCalls = 0;   // calls made before the first failure, that one included
  BOOL finished = FALSE;
};

// Open, Encode in pieces of chunkBytes, Finish, Release: the host's road.
// Stops at the first failure and releases the encoder in every case.
EncodeResult EncodeAll(Stream* output, const FormatBlock& format, const std::string& pcm, size_t chunkBytes);

// Encodes into memory and writes the bytes to a host file of the test's
// device root, for the outside tools to read. Returns its path.
std::string EncodeToFile(const std::string& name, const FormatBlock& format, const std::string& pcm,
                         size_t chunkBytes, EncodeResult* result = nullptr);

}  // namespace sonarix
