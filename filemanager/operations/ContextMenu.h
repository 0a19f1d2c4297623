// The command object a handler hands out for its items (UiObjectId 3):
// the library's own is built with the file operations; the ZIP library's
// is reached through ZipFolderSupport::InvokeCommand. Slot order is fixed.
#pragma once

#include <windows.h>

#include <cstdint>

class ContextMenu {
 public:
  // 0 when entries that need a separator were added, -1 otherwise.
  virtual HRESULT QueryContextMenu(HMENU menu, UINT position, UINT flags) = 0;
  // 0 when the command applies; negative when it does not.
  virtual HRESULT QueryCommandState(UINT command, uintptr_t argument, uintptr_t reserved) = 0;
  // 0 when done, 0x80004005 when it failed.
  virtual HRESULT InvokeCommand(UINT command, uintptr_t argument, uintptr_t reserved) = 0;
  // Deletes the object.
  virtual HRESULT Release() = 0;

 protected:
  ~ContextMenu() = default;
};
