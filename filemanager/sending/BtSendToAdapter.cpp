// The Bluetooth send-to library's adapter.

#include "filemanager/sending/BtSendToAdapter.h"

#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "foundation/SavedCursor.h"

namespace {

// Loads the library, binds its exported members and runs one sender through construct, AddFile,
// Send and destruct, all within a single call. SendWithBtSendTo serves both as the real send and,
// with count 0, as the probe whose answer BtSendToAvailable keeps in s_available. Nothing of the
// library stays loaded between calls.
constexpr WCHAR kSendToLibrary[] = u"BTCESendTo";

// The members of CBtFileSender, by the names the library exports them under.
constexpr WCHAR kConstructorName[] = u"??0CBtFileSender@@QAA@PAUHWND__@@@Z";
constexpr WCHAR kDestructorName[] = u"??1CBtFileSender@@QAA@XZ";
constexpr WCHAR kAddFileName[] = u"?AddFile@CBtFileSender@@QAAHPBGH0W4eFILETYPE@1@W4ePROFILE@1@@Z";
constexpr WCHAR kSendName[] = u"?Send@CBtFileSender@@QAAHPAUtBT_BASIC_DEV_INFO@@@Z";
constexpr WCHAR kSendFunctionName[] = u"?Send@CBtFileSender@@QAAHPAUtBT_BASIC_DEV_INFO@@W4eFUNCTION@1@PBGH@Z";

// The sender is built in place in memory of the caller's.
constexpr size_t kSenderBytes = 1060;
// What the program passes: a plain file, the object-push profile, the
// library's own choice of function, and no device.
constexpr int kFileTypeDefault = 0;
constexpr int kProfileObjectPush = 1;
constexpr int kFunctionDefault = 255;

// The members are called as plain functions that take the object as their first argument, so no
// class declaration is needed.
typedef void* (*ConstructorFunction)(void* sender, HWND owner);
typedef void (*DestructorFunction)(void* sender);
typedef int (*AddFileFunction)(void* sender, const WCHAR* path, int reserved, const WCHAR* name, int fileType,
                               int profile);
typedef int (*SendFunction)(void* sender, void* device);
typedef int (*SendWithFunctionFunction)(void* sender, void* device, int function, const WCHAR* text, int reserved);

struct SenderFunctions {
  ConstructorFunction construct;
  DestructorFunction destruct;
  AddFileFunction addFile;
  SendFunction send;
  SendWithFunctionFunction sendWithFunction;
};

// The members the program needs: the constructor, the destructor, AddFile
// and at least one Send.
BOOL Bind(HMODULE library, SenderFunctions* functions) {
  functions->construct = reinterpret_cast<ConstructorFunction>(GetProcAddressW(library, kConstructorName));
  functions->destruct = reinterpret_cast<DestructorFunction>(GetProcAddressW(library, kDestructorName));
  functions->addFile = reinterpret_cast<AddFileFunction>(GetProcAddressW(library, kAddFileName));
  functions->send = reinterpret_cast<SendFunction>(GetProcAddressW(library, kSendName));
  functions->sendWithFunction =
      reinterpret_cast<SendWithFunctionFunction>(GetProcAddressW(library, kSendFunctionName));
  // Either Send will do, since SendThrough picks whichever is there.
  return functions->construct && functions->destruct && functions->addFile &&
         (functions->send || functions->sendWithFunction);
}

// FALSE for a null item, an item without folder, one without a full path, or a path that no longer
// exists.
BOOL ExistingPath(const ShellItem* item, WCHAR* path) {
  path[0] = 0;
  return item && item->folder && item->folder->GetDisplayNameOf(item, kDisplayFullPath, path, MAX_PATH) &&
         path[0] && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

int SendThrough(const SenderFunctions& functions, HWND owner, const ShellItem* const* items, UINT count,
                SavedCursor& waiting) {
  // Raw memory, so the constructor and destructor must be called by hand, as a pair.
  alignas(16) BYTE sender[kSenderBytes] = {};
  functions.construct(sender, owner);
  UINT added = 0;
  for (UINT i = 0; i < count; ++i) {
    WCHAR path[MAX_PATH];
    // An item that has no file or that AddFile refuses is left out, and the others are still sent.
    if (ExistingPath(items[i], path) &&
        functions.addFile(sender, path, 0, nullptr, kFileTypeDefault, kProfileObjectPush))
      ++added;
  }
  // The library shows its own screens from here.
  waiting.Restore();
  // Stays 0 when nothing was added; the sender is destroyed in that case too.
  int result = 0;
  if (added > 0)
    result = functions.send ? functions.send(sender, nullptr)
                            : functions.sendWithFunction(sender, nullptr, kFunctionDefault, nullptr, 0);
  functions.destruct(sender);
  return result;
}

// -1 not probed yet, 0 unusable, 1 usable.
int s_available = -1;

}  // namespace

int SendWithBtSendTo(HWND owner, const ShellItem* const* items, UINT count) {
  SavedCursor waiting;
  waiting.ShowWait();
  HMODULE library = LoadLibraryW(kSendToLibrary);
  if (!library)
    return 0;
  SenderFunctions functions;
  int result = 0;
  // The probe ends once the names are bound: no sender is built and owner and items are not
  // touched, so they may be null.
  if (Bind(library, &functions))
    result = count == 0 ? 1 : SendThrough(functions, owner, items, count, waiting);
  // Only after SendThrough has returned, because the sender's destructor lies in the library.
  FreeLibrary(library);
  return result;
}

BOOL BtSendToAvailable() {
  // A negative answer is kept as well, so a missing library is not loaded again at every question.
  if (s_available < 0)
    s_available = SendWithBtSendTo(nullptr, nullptr, 0) ? 1 : 0;
  return s_available;
}

void ForgetBtSendToAvailable() { s_available = -1; }
