// The encryption library's adapter (its absent form).

#include "filemanager/EncryptionAdapter.h"

#include "filemanager/ActionFailed.h"
#include "filemanager/CommandState.h"
#include "foundation/GeneralHelpers.h"
#include "resources/resource.h"

namespace {

constexpr WCHAR kCryptingLibrary[] = u"TCrypting.dll";

}  // namespace

// The path is kept between calls, but the file is looked up each time, so the answer changes when
// the file appears or goes.
BOOL CryptingAvailable() {
  static WCHAR path[MAX_PATH] = u"";
  if (!path[0] && !GetModulePath(path, kCryptingLibrary))
    return FALSE;
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Refuses whichever direction is asked for, and clears the context so that no old one stays in the
// state.
int BeginEncryption(CommandState& state, HWND, BOOL) {
  state.encryptionContext = nullptr;
  ShowActionFailed(IDS_ENCRYPTION_MISSING, nullptr, nullptr, FALSE);
  return 0;
}

void EndEncryption(CommandState& state) {
  state.encryptionContext = nullptr;
}
