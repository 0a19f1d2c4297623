// The factories through which the audio engine makes its file streams. Each
// returns 0 on success and -1 on failure; on failure *out is null and nothing
// stays open. They push nothing on the error stack: the player and the
// recorder know what the failure means to the user.
#pragma once

#include "audio/streams/OpenCancel.h"
#include "audio/streams/Stream.h"
#include "win/types.h"

// A FileStream over path, read-only or read-write; for an "http://" address
// an HttpStream with a 30 s time-out.
[[nodiscard]] int OpenFileStream(Stream** out, const WCHAR* path, BOOL readOnly);

// An HttpStream over url's body, with timeoutMs for the connection, the
// answer and each silence of the server while reading.
[[nodiscard]] int OpenHttpStream(Stream** out, const WCHAR* url, DWORD timeoutMs, OpenCancel* cancel = nullptr);

// A source for reading: with blockBytes != 0 a ReadAheadStream (its own
// filler thread when threaded) over the read-only stream of pathOrUrl (an
// HttpStream for an address that begins with "http://", in any case), else
// that stream alone. cancel (may be null) may end the fetch of an address
// from another thread meanwhile.
[[nodiscard]] int OpenReadStream(Stream** out, const WCHAR* pathOrUrl, DWORD blockBytes, DWORD ringBytes,
                                 BOOL threaded, OpenCancel* cancel = nullptr);
// The same for a local path (no address check).
[[nodiscard]] int OpenLocalReadStream(Stream** out, const WCHAR* path, DWORD blockBytes, DWORD ringBytes,
                                      BOOL threaded);

// A BufferedFileWriter over a file it creates (replacing one that exists).
[[nodiscard]] int OpenWriter(Stream** out, const WCHAR* path, DWORD bufferSize, DWORD preallocBytes,
                             BOOL* preallocOk);

// A BufferedFileWriter over a file the caller opened for writing. On success
// the writer owns the handle and closes it; on failure the handle stays the
// caller's.
[[nodiscard]] int OpenWriterOnHandle(Stream** out, HANDLE file, DWORD bufferSize, DWORD preallocBytes,
                                     BOOL* preallocOk);

// The last step of every factory: -1 for a null *stream, and for a stream
// whose handle is 0 or INVALID_HANDLE_VALUE, which it releases and nulls.
int ValidateStream(Stream** stream);
