// Bench driver: one file operation of the file manager on a tree under the
// device root, as the command object runs it (no owner, no questions).
//   FileOpsBench <device root> copy      copies "\src" to "\dst"
//   FileOpsBench <device root> recycle   deletes "\src" into the Recycle Bin
// Not part of the system: a host program linked with the file manager.
#include <cstdio>
#include <cstring>

#include <windows.h>
#include <vocel/device.h>

#include "filemanager/operations/FileOp.h"
#include "filemanager/items/ShellItem.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "FileOpsBench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return Fail("usage: FileOpsBench <device root> copy|recycle");
  device::SetRoot(argv[1]);
  ShellItem* source = MakeItemFromPath(u"\\src");
  if (!source)
    return Fail("no \\src");
  CommandState state;
  state.items = &source;
  state.count = 1;
  state.flags = kCmdFlagNoProgress | kCmdFlagNoConfirm;
  FileOp operation(state);
  BOOL copy = std::strcmp(argv[2], "copy") == 0;
  UINT command = copy ? kCmdCopy : kCmdDelete;
  state.StartCommand(command);
  WCHAR destination[MAX_PATH] = u"\\";
  int result = operation.Prepare(command, destination) &&
               (copy ? operation.Walk(u"\\src", u"\\dst", &FileOp::CopyOne) : operation.DeleteItem(u"\\src", FALSE));
  operation.Finish();
  FreeShellItem(source);
  return result ? 0 : Fail("the operation failed");
}
