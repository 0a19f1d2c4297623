// The outside ZIP library.

#include "filemanager/items/ZipFolderSupport.h"

#include "filemanager/operations/ContextMenu.h"
#include "filemanager/items/ShellFolder.h"
#include "foundation/GeneralHelpers.h"

namespace {

// Passes work on archives to a folder handler exported by a separately loaded library. The
// constructor only looks for the file, so IsArchive and HasArchives can answer without loading it,
// while Enumerate, InvokeCommand and GetUiObjectOf call Load first. A failed load clears
// m_available, and from then on archives are no longer recognised.
constexpr WCHAR kLibraryName[] = u"TZipShell.dll";
constexpr WCHAR kArchiveExtension[] = u".zip";

typedef ShellFolder* (*GetZipFolderFunction)();

}  // namespace

// m_path is filled by GetModulePath alone; when that fails m_available stays FALSE, which keeps
// Load from reading the path.
ZipFolderSupport::ZipFolderSupport() : m_module(nullptr), m_handler(nullptr), m_available(FALSE), m_enabled(TRUE) {
  if (GetModulePath(m_path, kLibraryName))
    m_available = GetFileAttributesW(m_path) != INVALID_FILE_ATTRIBUTES;
}

ZipFolderSupport::~ZipFolderSupport() {
  Unload();
}

BOOL ZipFolderSupport::Load() {
  // Tested before the handler, so Disable also takes effect when the library is already loaded.
  if (!m_enabled)
    return FALSE;
  if (m_handler)
    return TRUE;
  if (m_available) {
    m_module = LoadLibraryW(m_path);
    auto getFolder = m_module ? reinterpret_cast<GetZipFolderFunction>(GetProcAddressW(m_module, u"TShellGetZipFolder"))
                              : nullptr;
    m_handler = getFolder ? getFolder() : nullptr;
    if (m_handler)
      return TRUE;
  }
  // Remembers the failure so that later calls do not try again; Unload then frees a module that
  // loaded but gave no handler.
  m_available = FALSE;
  Unload();
  return FALSE;
}

void ZipFolderSupport::Unload() {
  // The handler comes from the module, so the pointer must not outlive it. m_available is left
  // alone, and a later Load can load the library again.
  m_handler = nullptr;
  if (m_module)
    FreeLibrary(m_module);
  m_module = nullptr;
}

// Only ".zip" itself: ".zipx" and the like are other formats.
BOOL ZipFolderSupport::IsArchive(const WCHAR* extensionFromDot) const {
  return m_available && extensionFromDot && _wcsicmp(extensionFromDot, kArchiveExtension) == 0;
}

ItemEnumerator* ZipFolderSupport::Enumerate(ShellItem* archive, DWORD flags, uintptr_t extra, uintptr_t userValue) {
  if (!Load())
    return nullptr;
  ItemEnumerator* enumerator = nullptr;
  if (m_handler->EnumObjects(archive, flags, &enumerator, extra, userValue) < 0)
    return nullptr;
  return enumerator;
}

BOOL ZipFolderSupport::HasArchives(const WCHAR* folderPath) const {
  if (!m_available || !folderPath)
    return FALSE;
  WCHAR pattern[MAX_PATH];
  WIN32_FIND_DATAW found;
  return JoinPathIfFits(pattern, folderPath, u"*.zip") && FindFile(pattern, &found);
}

HRESULT ZipFolderSupport::InvokeCommand(UINT command, uintptr_t argument, uintptr_t reserved, HWND owner, UINT count,
                                        ShellItem* const* items, DWORD* flags) {
  if (!Load())
    return -1;
  void* object = nullptr;
  if (m_handler->GetUiObjectOf(owner, count, items, MakeUiObjectId(kUiContextMenu), flags, &object) < 0 || !object)
    return -1;
  ContextMenu* menu = static_cast<ContextMenu*>(object);
  HRESULT result = menu->InvokeCommand(command, argument, reserved);
  // The menu is released whether or not the command succeeded, after its result has been saved.
  menu->Release();
  return result;
}

HRESULT ZipFolderSupport::GetUiObjectOf(HWND owner, UINT count, ShellItem* const* items, const GUID& id, DWORD* flags,
                                        void** object) {
  // When loading fails, *object and *flags are left untouched, so callers must go by the result.
  if (!Load())
    return -1;
  return m_handler->GetUiObjectOf(owner, count, items, id, flags, object);
}
