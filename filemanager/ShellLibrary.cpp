// The library's set-up and entry points.

#include "filemanager/ShellLibrary.h"

#include "filemanager/ColumnProvider.h"
#include "filemanager/ShellFolder.h"
#include "filemanager/ShellItem.h"
#include "filemanager/SystemUtilities.h"
#include "filemanager/ZipFolderSupport.h"
#include "foundation/ControlClasses.h"
#include "foundation/ResourceStrings.h"

#include <new>

namespace {

ZipFolderSupport* s_zipSupport = nullptr;

constexpr WCHAR kRegistryLibrary[] = u"TRegShell.dll";
typedef HRESULT (*GetRegistryRootFunction)(ShellItem** item);

}  // namespace

GUID MakeUiObjectId(UiObjectKind kind) {
  GUID id = {0xFFFFFFFFu, 0, 0, {0, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(kind)}};
  return id;
}

BYTE UiObjectKindOf(const GUID& id) {
  if (id.Data1 != 0xFFFFFFFFu || id.Data2 != 0 || id.Data3 != 0)
    return 0;
  for (int i = 0; i < 7; ++i) {
    if (id.Data4[i])
      return 0;
  }
  return id.Data4[7];
}

void InitShellLibrary(HINSTANCE instance, const WCHAR* appKeyName, const WCHAR* languageFolder) {
  if (instance)
    LoadLanguage(instance, appKeyName, languageFolder);
  if (!s_zipSupport)
    s_zipSupport = new (std::nothrow) ZipFolderSupport;
  RestorePowerTimeouts();
  RegisterControlClasses(kWebLinkClassBit | kProgressCtrlClassBit);
}

void ExitShellLibrary(BOOL freeLanguage) {
  ColumnProvider::Free();
  delete s_zipSupport;
  s_zipSupport = nullptr;
  UnregisterControlClasses();
  if (freeLanguage)
    FreeLanguage();
}

// FIXME: the library image list is built once image lists exist; until
// then it cannot be made, which callers already handle.
HIMAGELIST GetShellImageList() {
  return nullptr;
}

int GetSpecialFolderItem(HWND, int folderId, ShellItem** item) {
  if (!item)
    return -1;
  *item = nullptr;
  // The Recycle Bin is fetched as it is: trimming it to its limits, or
  // emptying it when it is switched off, is the business of deleting.
  if (folderId == kSpecialFolderRoot)
    *item = MakeShellItem(u"\\", nullptr, nullptr, TRUE, FALSE);
  else if (folderId == kSpecialFolderRecycleBin)
    *item = MakeRecycleBinItem(TRUE);
  return *item ? 0 : -1;
}

int ItemFromPath(const WCHAR* path, ShellItem** item) {
  if (!item)
    return -1;
  *item = MakeItemFromPath(path);
  return *item ? 0 : -1;
}

int GetRegistryRootItem(ShellItem** item) {
  if (!item)
    return -1;
  *item = nullptr;
  HMODULE library = GetModuleHandleW(kRegistryLibrary);
  auto getRoot = library ? reinterpret_cast<GetRegistryRootFunction>(GetProcAddressW(library, u"TShellGetMyRegistryRoot"))
                         : nullptr;
  if (!getRoot || getRoot(item) < 0 || !*item) {
    *item = nullptr;
    return -1;
  }
  return 0;
}

ZipFolderSupport* GetZipFolderSupport() {
  return s_zipSupport;
}
