// ZIP archives as folders, through the outside library "TZipShell.dll"
// beside the program, when it is there. Without it archives are plain
// files and the ZIP commands are unavailable; nothing fails.
#pragma once

#include <windows.h>

#include <cstdint>

class ShellFolder;
class ItemEnumerator;
struct ShellItem;

class ZipFolderSupport {
 public:
  // Forms the library's path and notes whether the file exists.
  ZipFolderSupport();
  ~ZipFolderSupport();
  ZipFolderSupport(const ZipFolderSupport&) = delete;
  ZipFolderSupport& operator=(const ZipFolderSupport&) = delete;

  // Loads the library and gets its folder handler (once). FALSE when ZIP
  // support is off, or when any step fails: then it stays unavailable.
  BOOL Load();
  void Unload();
  // Whether the text from an extension's dot names an archive: ".zip"
  // exactly, without regard to case, and the library is available.
  BOOL IsArchive(const WCHAR* extensionFromDot) const;
  // The ZIP handler's enumerator of an archive item, or null.
  ItemEnumerator* Enumerate(ShellItem* archive, DWORD flags, uintptr_t extra, uintptr_t userValue);
  // Whether a folder holds an archive ("<path>\*.zip").
  BOOL HasArchives(const WCHAR* folderPath) const;
  // Runs a command of the ZIP handler's command object on the items.
  HRESULT InvokeCommand(UINT command, uintptr_t argument, uintptr_t reserved, HWND owner, UINT count,
                        ShellItem* const* items, DWORD* flags);
  // Passes a request for a service object on to the ZIP handler.
  HRESULT GetUiObjectOf(HWND owner, UINT count, ShellItem* const* items, const GUID& id, DWORD* flags, void** object);

  BOOL IsAvailable() const { return m_available; }
  BOOL IsEnabled() const { return m_enabled && m_available; }
  // Switched off (by the folder tree's option) it stays off for the process.
  void Disable() { m_enabled = FALSE; }

 private:
  HMODULE m_module;
  ShellFolder* m_handler;
  BOOL m_available;
  BOOL m_enabled;
  WCHAR m_path[MAX_PATH];
};
