// The library's set-up and entry points.

#include "filemanager/items/ShellLibrary.h"

#include "filemanager/views/ColumnProvider.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/system/SystemUtilities.h"
#include "filemanager/items/ZipFolderSupport.h"
#include "foundation/ControlClasses.h"
#include "foundation/ResourceStrings.h"
#include "foundation/WindowHelpers.h"
#include "resources/resource.h"

#include <commctrl.h>
#include <shellapi.h>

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

namespace {

HIMAGELIST s_libraryImages = nullptr;

bool AddFolderIcon(HIMAGELIST list, DWORD attributes, UINT flags) {
  SHFILEINFOW info = {};
  if (!SHGetFileInfoW(u"\\NonExist", attributes, &info, sizeof info,
                      SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES | flags) ||
      !info.hIcon)
    return false;
  const bool added = ImageList_AddIcon(list, info.hIcon) >= 0;
  DestroyIcon(info.hIcon);
  return added;
}

// The strip enlarged to images of size pixels (each as wide as high), so
// that cutting it at that size gives each image a cell of its own; the
// strip itself when it has that size or cannot be enlarged.
HBITMAP EnlargedStrip(HBITMAP strip, int size) {
  BITMAP info = {};
  if (!strip || !GetObjectW(strip, sizeof info, &info) || info.bmHeight <= 0 || info.bmHeight == size)
    return strip;
  HBITMAP enlarged = CreateStretchedBitmap(strip, info.bmWidth / info.bmHeight * size, size);
  if (!enlarged)
    return strip;
  DeleteObject(strip);
  return enlarged;
}

// Closed folder, open folder, storage card, then the eight images of the
// strip of the small-icon size (the larger strip enlarged on larger
// screens).
HIMAGELIST MakeLibraryImages() {
  const int size = GetSystemMetrics(SM_CXSMICON);
  HIMAGELIST list = ImageList_Create(size, size, ILC_MASK | ILC_COLOR16, 0, 10);
  if (!list)
    return nullptr;
  HBITMAP strip = EnlargedStrip(
      LoadBitmapW(ResourceInstance, MAKEINTRESOURCEW(size <= 16 ? IDB_LIBRARY_IMAGES_16 : IDB_LIBRARY_IMAGES_22)),
      size);
  const bool made = AddFolderIcon(list, FILE_ATTRIBUTE_DIRECTORY, 0) &&
                    AddFolderIcon(list, FILE_ATTRIBUTE_DIRECTORY, SHGFI_OPENICON) &&
                    AddFolderIcon(list, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY, 0) && strip &&
                    ImageList_AddMasked(list, strip, RGB(255, 0, 255)) >= 0;
  if (strip)
    DeleteObject(strip);
  if (!made) {
    ImageList_Destroy(list);
    return nullptr;
  }
  return list;
}

}  // namespace

void ExitShellLibrary(BOOL freeLanguage) {
  ColumnProvider::Free();
  if (s_libraryImages)
    ImageList_Destroy(s_libraryImages);
  s_libraryImages = nullptr;
  delete s_zipSupport;
  s_zipSupport = nullptr;
  UnregisterControlClasses();
  if (freeLanguage)
    FreeLanguage();
}

// The caller owns the copy; a list that could not be made is tried again
// on the next call.
HIMAGELIST GetShellImageList() {
  if (!s_libraryImages)
    s_libraryImages = MakeLibraryImages();
  return s_libraryImages ? ImageList_Duplicate(s_libraryImages) : nullptr;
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
