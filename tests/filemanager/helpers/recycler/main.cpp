// recycler: deletes "\src" into the Recycle Bin with no questions and no
// progress window, in the device root of VOCEL_DEVICE_ROOT. Exit code 0
// when the operation succeeded.
#include <windows.h>

#include "filemanager/operations/FileOp.h"
#include "filemanager/items/ShellItem.h"

int main() {
  ShellItem* source = MakeItemFromPath(u"\\src");
  if (!source)
    return 2;
  CommandState state;
  state.items = &source;
  state.count = 1;
  state.flags = kCmdFlagNoProgress | kCmdFlagNoConfirm;
  state.StartCommand(kCmdDelete);
  FileOp operation(state);
  WCHAR destination[MAX_PATH] = u"";
  const int result = operation.Prepare(kCmdDelete, destination) && operation.DeleteItem(u"\\src", FALSE);
  operation.Finish();
  FreeShellItem(source);
  return result ? 0 : 1;
}
