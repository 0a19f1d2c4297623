/*
 * Opens file streams and buffered writers behind one result rule: 0 with a usable stream in *out,
 * or -1. ValidateStream applies it after creation, releasing a stream that has no valid handle and
 * setting the pointer to null.
 */
#include "audio/StreamFactory.h"

#include "audio/BufferedFileWriter.h"
#include "audio/FileStream.h"
#include "windows.h"

namespace {

constexpr WCHAR kHttpScheme[] = u"http://";

bool IsHttpAddress(const WCHAR* path) {
  for (int i = 0; kHttpScheme[i] != 0; ++i) {
    WCHAR c = path[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    // The terminator of a shorter path differs as well, so reading stops there: "ht" fails at i =
    // 2.
    if (c != kHttpScheme[i]) return false;
  }
  return true;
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
  // FIXME: addresses belong to the HTTP stream, which is not built yet.
  if (IsHttpAddress(path)) return -1;
  *out = FileStream::Create(path, readOnly ? FileStream::Access::ReadOnly : FileStream::Access::ReadWrite);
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
  // Empties an existing file, and share mode 0 keeps others from opening it meanwhile.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return -1;
  if (OpenWriterOnHandle(out, file, bufferSize, preallocBytes, preallocOk) != 0) {
    // OpenWriterOnHandle leaves the handle to its caller on failure, so it is closed here.
    CloseHandle(file);
    return -1;
  }
  return 0;
}
