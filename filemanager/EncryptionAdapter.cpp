// The encryption library's adapter (its absent form).

#include "filemanager/EncryptionAdapter.h"

#include "filemanager/ActionFailed.h"
#include "filemanager/CommandState.h"
#include "resources/resource.h"

namespace {

constexpr WCHAR kCryptingLibrary[] = u"TCrypting.dll";

}  // namespace

BOOL CryptingAvailable() {
  static WCHAR path[MAX_PATH] = u"";
  if (!path[0]) {
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    WCHAR* slash = length && length < MAX_PATH ? wcsrchr(path, u'\\') : nullptr;
    if (!slash || static_cast<size_t>(slash - path) + 1 + wcslen(kCryptingLibrary) >= MAX_PATH) {
      path[0] = 0;
      return FALSE;
    }
    wcscpy(slash + 1, kCryptingLibrary);
  }
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

int BeginEncryption(CommandState& state, HWND, BOOL) {
  state.encryptionContext = nullptr;
  ShowActionFailed(IDS_ENCRYPTION_MISSING, nullptr, nullptr, FALSE);
  return 0;
}

void EndEncryption(CommandState& state) {
  state.encryptionContext = nullptr;
}
