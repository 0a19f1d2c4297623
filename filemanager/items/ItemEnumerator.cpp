// What every enumerator shares.

#include "filemanager/items/ItemEnumerator.h"

#include "filemanager/items/ShellItem.h"

// Pulls items one at a time through Next and frees each, failing as soon as Next does.
HRESULT SkipItems(ItemEnumerator* enumerator, ULONG count) {
  for (ULONG i = 0; i < count; ++i) {
    ShellItem* item = nullptr;
    if (enumerator->Next(1, &item, nullptr) != 0)
      return -1;
    FreeShellItem(item);
  }
  return 0;
}
