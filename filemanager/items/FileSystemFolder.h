// The library's own handler: one stateless object that serves the file
// system, the recycle-bin folders and the Recycle Bin item, and hands the
// contents of ZIP archives to the ZIP library's handler.
#pragma once

#include "filemanager/items/ShellFolder.h"

class FileSystemFolder final : public ShellFolder {
 public:
  // The process-wide handler; its Release does nothing.
  static FileSystemFolder* Instance();

  HRESULT EnumObjects(ShellItem* folder, DWORD flags, ItemEnumerator** enumerator, uintptr_t extra,
                      uintptr_t userValue) override;
  HRESULT GetIconIndex(const ShellItem* item, DWORD which, int* index) override;
  HRESULT ParseDisplayName(const WCHAR* path, DWORD reserved, ShellItem** item, DWORD* capabilities) override;
  HRESULT MakeAbsoluteItem(const ShellItem* item, ShellItem** absolute) override;
  HRESULT SetNameOf(ShellItem* item, const WCHAR* name, DWORD flags, ShellItem** renamed) override;
  HRESULT ResolveTypeInfo(ShellItem* item, const ShellItem* pathHolder) override;
  int CompareIds(DWORD sortKey, const ShellItem* first, const ShellItem* second) override;
  HRESULT GetAttributesOf(UINT count, ShellItem* const* items, DWORD* capabilities) override;
  HRESULT GetUiObjectOf(HWND owner, UINT count, ShellItem* const* items, const GUID& id, DWORD* flags,
                        void** object) override;
  const WCHAR* GetDisplayNameOf(const ShellItem* item, DWORD kind, WCHAR* buffer, UINT size) override;
  HRESULT Release() override;

 private:
  FileSystemFolder() = default;
};
