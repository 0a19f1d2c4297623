// The library's command object for a set of items (UiObjectId 3): which
// commands apply, the entries it adds to a menu, and running them. It holds
// the state of the running command, on which FileOp works. UI thread only;
// the items and their array stay the caller's and must outlive the object.
#pragma once

#include <windows.h>

#include "filemanager/operations/CommandState.h"
#include "filemanager/operations/ContextMenu.h"

class FileOp;

// QueryContextMenu's flag: the menu of the folder itself, not of selected items.
constexpr UINT kMenuOfFolder = 0x20000;

class LibraryContextMenu final : public ContextMenu {
 public:
  // A new object, or null when out of memory.
  static LibraryContextMenu* Create(HWND owner, UINT count, ShellItem* const* items, DWORD flags);

  HRESULT QueryContextMenu(HMENU menu, UINT position, UINT flags) override;
  HRESULT QueryCommandState(UINT command, uintptr_t argument, uintptr_t reserved) override;
  HRESULT InvokeCommand(UINT command, uintptr_t argument, uintptr_t reserved) override;
  HRESULT Release() override;

  CommandState& State() { return m_state; }

 private:
  LibraryContextMenu() = default;
  ~LibraryContextMenu() = default;

  const ShellItem* First() const { return m_state.count ? m_state.items[0] : nullptr; }
  BOOL ItemsAreValid() const;
  BOOL AnyRootOrNetwork() const;
  BOOL KeepsCapability(DWORD capability) const;
  BOOL CryptApplies(UINT command) const;
  BOOL ArchiveSupport() const;
  BOOL IsListedCard(const ShellItem* item) const;
  static BOOL InsertEntry(HMENU menu, UINT* position, UINT command);
  BOOL ForwardsToArchive(UINT command, const ShellItem* argument) const;
  HRESULT RunSingleStep(UINT command, uintptr_t argument, BOOL* handled);
  HRESULT RunRename(const WCHAR* newName, BOOL checkName);
  HRESULT RunMoveAs(const ShellItem* startFolder);
  HRESULT EmptyBin();
  HRESULT RunPerItem(UINT command, const ShellItem* argument);
  // One item of a per-item command; 1 done, 0 failed, -1 for a command
  // that has no per-item action.
  int RunItem(FileOp& operation, UINT command, const WCHAR* path, DWORD attributes, WCHAR* destination,
              size_t insertAt);
  int CopyItem(FileOp& operation, const WCHAR* path, const WCHAR* target);
  // A cancelled item: reports a folder it changed halfway; 0.
  int NotifyCancelledFolder(BOOL folder, const WCHAR* path);
  void NotifyItemLeft(DWORD goneEvent, BOOL folder, const WCHAR* path);
  void NotifyClosing(UINT command, const ShellItem* argument, WCHAR* destination, size_t insertAt);

  CommandState m_state;
};

// The name of a copy of path into path's own folder: "Copy of NAME", then
// "Copy (2) of NAME" ... for the first that does not exist. A name that is
// a copy's already loses its prefix first. FALSE when the path would not
// fit MAX_PATH. path and out may be the same buffer.
BOOL MakeCopyName(const WCHAR* path, WCHAR* out);
