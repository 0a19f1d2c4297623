// Module API over the module list.

#include "module/ModuleList.h"
#include "module/ModuleTable.h"
#include "text/Utf.h"

#include <cstring>

using platform::LoadAs;
using platform::ModuleList;

namespace {

// Names given as small numbers (MAKEINTRESOURCE-style) are ordinals.
bool IsOrdinal(LPCWSTR name) {
  // Null also falls below the limit and so counts as ordinal 0, which keeps a null name away from
  // the text conversion in GetProcAddressW.
  return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

HMODULE LoadModule(LPCWSTR name, LoadAs as) {
  // The null test must come first, as the second one reads the first character.
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD error = ERROR_SUCCESS;
  HMODULE module = ModuleList::Instance().Load(name, as, &error);
  // The last error is set only on failure; a successful load leaves the thread's earlier value in
  // place.
  if (!module)
    SetLastError(error);
  return module;
}

}  // namespace

namespace platform {

bool ModuleResourceBytes(HMODULE module, const unsigned char** data, size_t* size, uint64_t* mapping) {
  // All three results are required, so the list can write them without checking again.
  if (!data || !size || !mapping)
    return false;
  return ModuleList::Instance().ResourceBytes(module, data, size, mapping);
}

bool ModuleResourceBytesContaining(const void* address, const unsigned char** data, size_t* size,
                                   uint64_t* mapping) {
  if (!data || !size || !mapping)
    return false;
  return ModuleList::Instance().ResourceBytesContaining(address, data, size, mapping);
}

}  // namespace platform

// --- LoadLibraryW --------------------------------------------------------------
HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  return LoadModule(lpLibFileName, LoadAs::Code);
}

// --- LoadLibraryExW ------------------------------------------------------------
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE, DWORD dwFlags) {
  // Only the data-file bit is looked at; the handle and the other flags have no effect.
  return LoadModule(lpLibFileName, (dwFlags & LOAD_LIBRARY_AS_DATAFILE) ? LoadAs::DataFile : LoadAs::Code);
}

// --- FreeLibrary ---------------------------------------------------------------
BOOL FreeLibrary(HMODULE hLibModule) {
  if (!ModuleList::Instance().Free(hLibModule)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// --- GetProcAddressW -----------------------------------------------------------
FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName) {
  void* address = nullptr;
  DWORD error = ERROR_SUCCESS;
  // An ordinal is below 0x10000, so the cast to WORD loses nothing. The temporary UTF-8 string
  // lives until the end of this whole statement, so its c_str() stays valid during the call.
  bool found = IsOrdinal(lpProcName)
                   ? ModuleList::Instance().FindOrdinal(hModule, static_cast<WORD>(reinterpret_cast<uintptr_t>(lpProcName)),
                                                        &address, &error)
                   : ModuleList::Instance().FindSymbol(hModule, platform::ToUtf8(lpProcName).c_str(), &address, &error);
  if (!found) {
    SetLastError(error);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}

// --- GetModuleHandleW ----------------------------------------------------------
HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  HMODULE module = ModuleList::Instance().Find(lpModuleName);
  if (!module)
    SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

// --- GetModuleFileNameW --------------------------------------------------------
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::u16string path;
  // A null handle stands for the program itself. The path arrives as a copy, so it stays usable
  // even if the module is freed meanwhile.
  if (!ModuleList::Instance().DevicePath(hModule ? hModule : ModuleList::Instance().ProgramModule(), &path)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminating zero needs room too, so an equal size is already too small. With a path of 10
  // characters and nSize 10, 9 are copied, the zero goes to index 9 and 10 is returned; with nSize
  // 11 the whole path fits and 10 is returned.
  if (path.size() >= nSize) {
    std::memcpy(lpFilename, path.data(), (nSize - 1) * sizeof(WCHAR));
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.data(), path.size() * sizeof(WCHAR));
  lpFilename[path.size()] = 0;
  // The length excludes the zero and is below nSize here, so a result equal to nSize always means
  // a cut path.
  return static_cast<DWORD>(path.size());
}
