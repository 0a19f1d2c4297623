// Strings and raw resources of a module.

#include "resource/resource_private.h"

#include "module/ModuleTable.h"
#include "resource/ModuleBytes.h"
#include "resource/ResourceFormat.h"

#include <cstring>

namespace platform {

// Finds resources in a module's bytes and answers the string and raw resource calls from them.
// Each lookup opens a fresh ResourceBlob over those bytes; the blob is a short-lived local, while
// the pointers handed out lead into the module and last as long as it does. FindResourceW yields a
// directory entry, which LoadResource and SizeofResource turn into data or size through one shared
// helper. LoadStringW goes by type and id through FindModuleResource instead.
bool OpenModuleResources(HMODULE module, ResourceBlob* blob) {
  const unsigned char* data = nullptr;
  size_t size = 0;
  uint64_t mapping = 0;
  if (!ModuleBlobBytes(module, &data, &size, &mapping)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  return blob->Open(data, size, mapping);
}

bool FindModuleResource(HMODULE module, LPCWSTR type, LPCWSTR name, const unsigned char** data,
                        DWORD* size) {
  ResourceBlob blob;
  if (!OpenModuleResources(module, &blob))
    return false;
  if (!blob.Find(ResourceKey(type), ResourceKey(name), data, size)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  return true;
}

// Narrows down in two steps: the module whose resource bytes contain address, then the one
// resource among them. An address 40 bytes into a 100-byte resource gives 60. On false, *bytesLeft
// keeps its old value.
bool ResourceBytesFrom(const void* address, DWORD* bytesLeft) {
  const unsigned char* blobData = nullptr;
  size_t blobSize = 0;
  uint64_t mapping = 0;
  if (!address || !ModuleResourceBytesContaining(address, &blobData, &blobSize, &mapping))
    return false;
  ResourceBlob blob;
  const unsigned char* data = nullptr;
  DWORD size = 0;
  if (!blob.Open(blobData, blobSize, mapping) || !blob.DataContaining(address, &data, &size))
    return false;
  *bytesLeft = size - static_cast<DWORD>(static_cast<const unsigned char*>(address) - data);
  return true;
}

}  // namespace platform

using platform::ResourceBlob;
using platform::ResourceKey;

// ------------------------------------------------------------ LoadStringW
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) {
  if (!buffer || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Emptied before the lookup, so a failed load leaves an empty text. With bufferMax 0 the buffer
  // is the place for a pointer, not for characters.
  if (bufferMax > 0)
    buffer[0] = 0;
  const unsigned char* data = nullptr;
  DWORD size = 0;
  // The id itself names the resource, one string each, not a block of sixteen. Larger ids must
  // stop here: MAKEINTRESOURCEW keeps the low 16 bits and would name another string.
  if (id > platform::resformat::kMaxNumericId ||
      !platform::FindModuleResource(module, RT_STRING, MAKEINTRESOURCEW(id), &data, &size))
    return 0;
  // The size is in bytes and leaves out the terminator: 10 bytes give length 5, and text[5] has to
  // be the NUL.
  int length = static_cast<int>(size / sizeof(WCHAR));
  const WCHAR* text = reinterpret_cast<const WCHAR*>(data);
  if (text[length] != 0)  // checked when the blob was opened; never hand out an open end
    return 0;
  if (bufferMax == 0) {
    *reinterpret_cast<const WCHAR**>(buffer) = text;
    return length;
  }
  // One place is kept for the terminator: length 10 with bufferMax 4 copies 3 and ends the text at
  // buffer[3]. The result counts what was copied, not the full length.
  int copied = length < bufferMax - 1 ? length : bufferMax - 1;
  std::memcpy(buffer, text, copied * sizeof(WCHAR));
  buffer[copied] = 0;
  return copied;
}

// ------------------------------------------------------------ FindResourceW
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ResourceBlob blob;
  if (!platform::OpenModuleResources(module, &blob))
    return nullptr;
  const unsigned char* entry = blob.FindEntry(ResourceKey(type), ResourceKey(name));
  if (!entry) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The handle is the directory entry itself: it stays valid as long as the
  // module, and LoadResource checks that it belongs to the module.
  return reinterpret_cast<HRSRC>(const_cast<unsigned char*>(entry));
}

namespace {

bool ResourceData(HMODULE module, HRSRC resource, const unsigned char** data, DWORD* size) {
  ResourceBlob blob;
  if (!resource || !platform::OpenModuleResources(module, &blob))
    return false;
  if (!blob.EntryData(resource, data, size)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------ LoadResource
HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  if (!ResourceData(module, resource, &data, &size))
    return nullptr;
  // The data's own address serves as the handle, which is why LockResource can return it
  // unchanged.
  return const_cast<unsigned char*>(data);
}

// ------------------------------------------------------------ SizeofResource
DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  // An empty resource and a failed lookup both give 0.
  return ResourceData(module, resource, &data, &size) ? size : 0;
}

// ------------------------------------------------------------ LockResource
LPVOID LockResource(HGLOBAL loaded) { return loaded; }

// ------------------------------------------------------------ FreeResource
// Resources live as long as their module; there is nothing to free.
BOOL FreeResource(HGLOBAL) { return FALSE; }
