// The encryption library's adapter.

#include "filemanager/sending/EncryptionAdapter.h"

#include "filemanager/operations/ActionFailed.h"
#include "filemanager/operations/CommandState.h"
#include "filemanager/operations/FileOp.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SavedCursor.h"
#include "resources/resource.h"

#include <new>

namespace {

// BeginEncryption loads the library into a CryptLibrary, asks for the password and stores the
// object in the command's state. CryptOne then fetches it for each file, settles an existing
// target, runs the library and has HandleResult turn the code into counts, boxes and the go-on
// answer. ShowEncryptionSummary reads those counts and needs the context still set, so it comes
// before EndEncryption, which deletes the object and with it unloads the library.
constexpr WCHAR kCryptingLibrary[] = u"TCrypting.dll";
constexpr int kWorkAreaBytes = 2564;
constexpr int kErrorStringChars = 255;
// Room for both sentences of the summary, the done count and the skipped count, in one text.
constexpr int kSummaryChars = 2 * kSharedTextBufferChars;

typedef void* (*CreateFunction)();
typedef void (*DestroyFunction)(void* handle);
typedef BOOL (*PasswordFunction)(void* workArea, BOOL encrypt, HWND owner, DWORD reserved);
typedef void (*ErrorStringFunction)(DWORD code, WCHAR* text, int textChars);
typedef BOOL (*SetPathFunction)(void* handle, WCHAR* path);
typedef DWORD (*FileFunction)(void* handle, const WCHAR* source, void* workArea, HWND progress, BOOL noFileBar);

// One loaded library with its handle: the encryption context of one command.
class CryptLibrary {
 public:
  CryptLibrary() = default;
  // The handle goes before the module, since m_destroy points into it. A handle exists only after
  // all functions were bound, so m_destroy is set whenever it is called.
  ~CryptLibrary() {
    if (m_handle)
      m_destroy(m_handle);
    if (m_module)
      FreeLibrary(m_module);
  }
  CryptLibrary(const CryptLibrary&) = delete;
  CryptLibrary& operator=(const CryptLibrary&) = delete;

  // The library with all eight functions and a handle; FALSE when any is
  // missing.
  BOOL Load() {
    WCHAR path[MAX_PATH];
    if (!CryptingAvailable() || !GetModulePath(path, kCryptingLibrary))
      return FALSE;
    // A failure from here on leaves the module loaded; the destructor releases it.
    m_module = LoadLibraryW(path);
    if (!m_module)
      return FALSE;
    if (!Bind(&m_create, u"TCryptCreate") || !Bind(&m_destroy, u"TCryptDestroy") ||
        !Bind(&m_password, u"TCryptGetPasswordDlg") || !Bind(&m_errorString, u"TCryptGetErrString") ||
        !Bind(&m_setEncryptionPath, u"TCryptSetEncryptionPath") ||
        !Bind(&m_setDecryptionPath, u"TCryptSetDecryptionPath") || !Bind(&m_encryptFile, u"TCryptEncryptFile") ||
        !Bind(&m_decryptFile, u"TCryptDecryptFile"))
      return FALSE;
    m_handle = m_create();
    return m_handle != nullptr;
  }

  // Only the low byte of the library's answer counts.
  BOOL AskPassword(BOOL encrypt, HWND owner) {
    // An answer of 0x100 therefore counts as no, and 0x101 as yes.
    return (m_password(m_workArea, encrypt ? 1 : 0, owner, 0) & 0xFF) != 0;
  }
  // path goes in as the source's path and comes back as the target the library chose, so it must
  // be a writable buffer.
  BOOL SetTargetPath(BOOL encrypt, WCHAR* path) {
    return ((encrypt ? m_setEncryptionPath : m_setDecryptionPath)(m_handle, path) & 0xFF) != 0;
  }
  DWORD Run(BOOL encrypt, const WCHAR* source, HWND progress, BOOL noFileBar) {
    return (encrypt ? m_encryptFile : m_decryptFile)(m_handle, source, m_workArea, progress, noFileBar);
  }
  void ErrorText(DWORD code, WCHAR* text) {
    // Emptied first and terminated last, so text is a valid string whatever the library writes
    // within its length. It must hold kErrorStringChars characters.
    text[0] = 0;
    m_errorString(code, text, kErrorStringChars);
    text[kErrorStringChars - 1] = 0;
  }

 private:
  template <typename Function>
  BOOL Bind(Function* function, const WCHAR* name) {
    *function = reinterpret_cast<Function>(GetProcAddressW(m_module, name));
    return *function != nullptr;
  }

  // AskPassword and Run share it, so the password must be asked on the same object that later
  // handles the files.
  BYTE m_workArea[kWorkAreaBytes] = {};  // the library's own, handed to it at every call
  HMODULE m_module = nullptr;
  void* m_handle = nullptr;
  CreateFunction m_create = nullptr;
  DestroyFunction m_destroy = nullptr;
  PasswordFunction m_password = nullptr;
  ErrorStringFunction m_errorString = nullptr;
  SetPathFunction m_setEncryptionPath = nullptr;
  SetPathFunction m_setDecryptionPath = nullptr;
  FileFunction m_encryptFile = nullptr;
  FileFunction m_decryptFile = nullptr;
};

CryptLibrary* ContextOf(CommandState& state) { return static_cast<CryptLibrary*>(state.encryptionContext); }

// What one file's code means for the walk: 1 go on, 0 stop.
int HandleResult(CryptLibrary& library, CommandState& state, const WCHAR* path, BOOL encrypt, DWORD code) {
  if (code == kCryptDone) {
    ++state.successCount;
    return 1;
  }
  // The skip code depends on the direction: 2 is a skip when encrypting, but when decrypting it
  // falls through to the failure box and stops the walk.
  if (code == (encrypt ? kCryptEncryptedBefore : kCryptNotEncrypted)) {
    ++state.skipCount;
    return 1;
  }
  // The file itself was processed, so it counts as done and the walk goes on after the box.
  if (code == kCryptSourceKept) {
    ShowActionFailedButDone(IDS_FM_CANNOT_DELETE, path);
    ++state.successCount;
    return 1;
  }
  // No box, as the user knows; CryptOne's caller sees the 0 and the state tells the reason.
  if (code == kCryptCancelled) {
    state.cancelled = 1;
    return 0;
  }
  WCHAR detail[kErrorStringChars];
  library.ErrorText(code, detail);
  ShowActionFailed(encrypt ? IDS_FM_CANNOT_ENCRYPT : IDS_FM_CANNOT_DECRYPT, path, detail, FALSE);
  return 0;
}

}  // namespace

BOOL CryptingAvailable() {
  static WCHAR path[MAX_PATH] = u"";
  // Only the path is remembered; whether the file exists is asked again at each call.
  if (!path[0] && !GetModulePath(path, kCryptingLibrary))
    return FALSE;
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

int BeginEncryption(CommandState& state, HWND owner, BOOL encrypt) {
  // Cleared before anything can fail, so that after a refusal the summary and EndEncryption find
  // no context and do nothing.
  state.encryptionContext = nullptr;
  state.successCount = 0;
  state.skipCount = 0;
  CryptLibrary* library = new (std::nothrow) CryptLibrary;
  if (!library || !library->Load()) {
    delete library;
    ShowActionFailed(IDS_ENCRYPTION_MISSING, nullptr, nullptr, FALSE);
    return 0;
  }
  // Without a password the command ends silently; only a library that cannot be used gets a box.
  if (!library->AskPassword(encrypt, owner)) {
    delete library;
    return 0;
  }
  state.encryptionContext = library;
  return 1;
}

// The target is named by the library; a file already there under that name
// goes through the overwrite protocol first, like any file the library's
// commands would replace.
int CryptOne(FileOp& operation, const WCHAR* path, BOOL encrypt) {
  CommandState& state = operation.State();
  CryptLibrary* library = ContextOf(state);
  if (!library)
    return 0;
  WCHAR target[MAX_PATH];
  wcsncpy(target, path, MAX_PATH - 1);
  target[MAX_PATH - 1] = 0;
  const WCHAR* temp = nullptr;
  // When the library names no target, the overwrite steps are left out and the file is still run.
  const BOOL named = library->SetTargetPath(encrypt, target);
  if (named) {
    const int answer = operation.PrepareOverwrite(path, target, &temp,
                                                  encrypt ? IDS_FM_CANNOT_ENCRYPT : IDS_FM_CANNOT_DECRYPT, FALSE);
    // A file the user does not want replaced is passed over and the walk goes on; only a cancel
    // stops it.
    if (answer != kOverwriteProceed)
      return state.cancelled ? 0 : 1;
  }
  SavedCursor waiting;
  if (!state.progressWindow)
    waiting.ShowWait();
  // The library's flag is the reverse of the state's: two bars mean that the file bar is wanted.
  const DWORD code = library->Run(encrypt, path, state.progressWindow, state.twoBars ? FALSE : TRUE);
  if (named)
    operation.FinishOverwrite(target, temp, code != kCryptDone);
  return HandleResult(*library, state, path, encrypt, code);
}

void ShowEncryptionSummary(const CommandState& state) {
  // The context is null after a refused start. Without skipped files there is no box, even if many
  // were done.
  if (!state.encryptionContext || state.skipCount == 0)
    return;
  const BOOL encrypt = state.command == kCmdEncrypt;
  WCHAR format[kSharedTextBufferChars];
  WCHAR text[kSummaryChars];
  LoadResString(encrypt ? IDS_FM_ENCRYPTED_COUNT : IDS_FM_DECRYPTED_COUNT, format, kSharedTextBufferChars);
  int length = _snwprintf(text, kSummaryChars, format, static_cast<int>(state.successCount));
  // _snwprintf returns a negative value when the text does not fit. Length 0 then lets the second
  // sentence replace the first; with 20 characters written, it is appended at index 20.
  if (length < 0 || length >= kSummaryChars)
    length = 0;
  LoadResString(encrypt ? IDS_FM_ENCRYPTED_BEFORE : IDS_FM_SKIPPED_COUNT, format, kSharedTextBufferChars);
  _snwprintf(text + length, kSummaryChars - length, format, static_cast<int>(state.skipCount));
  // _snwprintf leaves out the terminator when it fills the buffer.
  text[kSummaryChars - 1] = 0;
  WCHAR caption[kSharedTextBufferChars];
  LoadResString(IDS_FM_ENCRYPTION, caption, kSharedTextBufferChars);
  MessageBoxW(state.owner, text, caption, MB_OK | MB_ICONINFORMATION);
}

void EndEncryption(CommandState& state) {
  // Deleting null does nothing, so this may follow a refused BeginEncryption or be called twice.
  delete ContextOf(state);
  state.encryptionContext = nullptr;
}
