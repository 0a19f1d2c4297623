// Choosing and running a properties dialog.

#include "filemanager/properties/ShowProperties.h"

#include "filemanager/properties/ItemPropertiesDialog.h"
#include "filemanager/recycle/RecycleBinDialog.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/properties/StoragePropertiesDialog.h"
#include "resources/resource.h"

#include <memory>
#include <new>

namespace {

// Picks the properties dialog for the given items, runs it modally and reports whether attributes
// were written. ShowProperties turns away empty input and recycled folders, and DialogFor maps the
// rest to a dialog. The dialog reports through the address of a local flag, so it must not outlive
// the call.
constexpr DWORD kRecycledFolder = kItemRecycled | FILE_ATTRIBUTE_DIRECTORY;

// Needs a non-null items[0], which the caller has checked. Null means a network root or a failed
// allocation.
std::unique_ptr<PropertiesDialog> DialogFor(HWND owner, UINT count, ShellItem* const* items, DWORD* changed) {
  ShellItem* first = items[0];
  if (count > 1)
    return std::unique_ptr<PropertiesDialog>(
        new (std::nothrow) ItemPropertiesDialog(IDD_PROPERTIES_MULTIPLE, owner, items, count, changed));
  BOOL root = (first->flags & kItemRoot) != 0;
  BOOL network = (first->flags & kItemNetwork) != 0;
  // The network root has no dialog of its own.
  if (root && network)
    return nullptr;
  if (root || network || (first->attributes & FILE_ATTRIBUTE_TEMPORARY))
    return std::unique_ptr<PropertiesDialog>(new (std::nothrow) StoragePropertiesDialog(owner, first, changed));
  UINT resId = (first->attributes & FILE_ATTRIBUTE_DIRECTORY) ? IDD_PROPERTIES_FOLDER : IDD_PROPERTIES_FILE;
  return std::unique_ptr<PropertiesDialog>(new (std::nothrow) ItemPropertiesDialog(resId, owner, items, 1, changed));
}

}  // namespace

int ShowProperties(HWND owner, UINT count, ShellItem* const* items) {
  if (!count || !items || !items[0])
    return 0;
  // Both bits are required, so a recycled file goes on to the ordinary file dialog.
  if (count == 1 && (items[0]->attributes & kRecycledFolder) == kRecycledFolder) {
    RecycleBinDialog page(owner);
    page.DoModal();
    return 0;
  }
  DWORD changed = 0;
  std::unique_ptr<PropertiesDialog> dialog = DialogFor(owner, count, items, &changed);
  if (!dialog)
    return 0;
  return dialog->DoModal() == IDOK ? static_cast<int>(changed) : 0;
}
