/*
 * Each opener makes one concrete stream, hands it out through *out and lets ValidateStream turn a
 * null or unopened one into -1 with *out null. The read openers first open the source, a local
 * file or an HTTP body by the address's prefix, and may then stack a read-ahead stream on it.
 * OpenWriter creates the file first and passes its handle to OpenWriterOnHandle. Where a path is
 * taken, *out is nulled before the path is checked, so a null path leaves no stale pointer.
 */
#include "audio/streams/StreamFactory.h"

#include "audio/streams/BufferedFileWriter.h"
#include "audio/streams/FileStream.h"
#include "audio/streams/HttpStream.h"
#include "audio/streams/ReadAheadStream.h"
#include "windows.h"

namespace {

constexpr WCHAR kHttpScheme[] = u"http://";
// Every address the engine opens gets this long to connect, to answer and,
// while reading, for each silence of the server.
constexpr DWORD kHttpTimeoutMs = 30000;

bool IsHttpAddress(const WCHAR* path) {
  for (int i = 0; kHttpScheme[i] != 0; ++i) {
    WCHAR c = path[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    if (c != kHttpScheme[i]) return false;
  }
  return true;
}

// Replaces *stream by a ReadAheadStream that owns it; when that fails,
// releases it, nulls *stream and gives -1.
int PutReadAheadOver(Stream** stream, DWORD blockBytes, DWORD ringBytes, BOOL threaded) {
  // Once *stream is overwritten, inner is the only pointer left to the source; when Create gives
  // null, nothing else owns it and it must be released here.
  Stream* inner = *stream;
  *stream = ReadAheadStream::Create(inner, blockBytes, ringBytes, true, threaded != FALSE);
  if (*stream == nullptr) inner->Release();
  return ValidateStream(stream);
}

}  // namespace

int ValidateStream(Stream** stream) {
  if (*stream == nullptr) return -1;
  const HANDLE handle = (*stream)->GetHandle();
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    (*stream)->Release();
    *stream = nullptr;
    return -1;
  }
  return 0;
}

int OpenFileStream(Stream** out, const WCHAR* path, BOOL readOnly) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (path == nullptr) return -1;
  if (IsHttpAddress(path)) return OpenHttpStream(out, path, kHttpTimeoutMs);
  *out = FileStream::Create(path, readOnly ? FileStream::Access::ReadOnly : FileStream::Access::ReadWrite);
  return ValidateStream(out);
}

int OpenHttpStream(Stream** out, const WCHAR* url, DWORD timeoutMs, OpenCancel* cancel) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (url == nullptr) return -1;
  *out = HttpStream::Create(url, timeoutMs, timeoutMs, cancel);
  return ValidateStream(out);
}

int OpenWriterOnHandle(Stream** out, HANDLE file, DWORD bufferSize, DWORD preallocBytes, BOOL* preallocOk) {
  if (out == nullptr) return -1;
  *out = BufferedFileWriter::Create(file, bufferSize, preallocBytes, preallocOk);
  return ValidateStream(out);
}

int OpenWriter(Stream** out, const WCHAR* path, DWORD bufferSize, DWORD preallocBytes, BOOL* preallocOk) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (path == nullptr) return -1;
  // Share mode 0 keeps others from opening the file while this handle is open; CREATE_ALWAYS
  // empties an existing file at once, before the writer is made.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return -1;
  if (OpenWriterOnHandle(out, file, bufferSize, preallocBytes, preallocOk) != 0) {
    CloseHandle(file);
    return -1;
  }
  return 0;
}

int OpenLocalReadStream(Stream** out, const WCHAR* path, DWORD blockBytes, DWORD ringBytes, BOOL threaded) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (path == nullptr) return -1;
  *out = FileStream::Create(path, FileStream::Access::ReadOnly);
  if (ValidateStream(out) != 0) return -1;
  // Zero asks for the bare stream; ringBytes and threaded then have no effect.
  if (blockBytes == 0) return 0;
  return PutReadAheadOver(out, blockBytes, ringBytes, threaded);
}

int OpenReadStream(Stream** out, const WCHAR* pathOrUrl, DWORD blockBytes, DWORD ringBytes, BOOL threaded,
                   OpenCancel* cancel) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (pathOrUrl == nullptr) return -1;
  if (!IsHttpAddress(pathOrUrl)) return OpenLocalReadStream(out, pathOrUrl, blockBytes, ringBytes, threaded);
  if (OpenHttpStream(out, pathOrUrl, kHttpTimeoutMs, cancel) != 0) return -1;
  if (blockBytes == 0) return 0;
  return PutReadAheadOver(out, blockBytes, ringBytes, threaded);
}
