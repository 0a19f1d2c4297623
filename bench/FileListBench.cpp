// Bench driver of the file list, run by bench/filelist.sh.
//   FileListBench <device root> <folder> name|size
// Lists the device folder in a 240x320 report list (reading every entry,
// sorting by name) and paints the first page; "size" then sorts the list
// by size and paints again. Not part of the system: a host program linked
// with the file manager, drawing off screen.
#include <windows.h>

#include <commctrl.h>
#include <vocel/device.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "filemanager/views/FileListView.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"

namespace {

FileListView* s_view = nullptr;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (message == WM_NOTIFY && s_view && s_view->HandleNotify(wParam, reinterpret_cast<NMHDR*>(lParam), &result))
    return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

int Fail(const char* what) {
  std::fprintf(stderr, "FileListBench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4)
    return Fail("usage: FileListBench <device root> <folder> name|size");
  device::SetRoot(argv[1]);
  InitShellLibrary(nullptr, nullptr, nullptr);
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = ParentProc;
  windowClass.lpszClassName = u"BenchParent";
  RegisterClassW(&windowClass);
  HWND parent = CreateWindowExW(0, u"BenchParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                                nullptr, nullptr);
  if (CreateFileListView(&s_view) != 0 || !s_view || !s_view->Create(WS_VISIBLE | LVS_REPORT, nullptr, parent, 1))
    return Fail("no list");
  s_view->InsertColumn(0, kDisplayTitle, u"Name", LVCFMT_LEFT, 120);
  s_view->InsertColumn(1, kDisplaySize, u"Size", LVCFMT_RIGHT, 60);
  s_view->InsertColumn(2, kDisplayDate, u"Time", LVCFMT_RIGHT, 60);
  std::u16string path(u"\\");
  for (const char* c = argv[2]; *c; ++c)
    path += static_cast<char16_t>(*c);
  ShellItem* folder = nullptr;
  if (ItemFromPath(path.c_str(), &folder) != 0)
    return Fail("no such folder");
  const int count = s_view->Browse(folder, kEnumFolders | kEnumFiles | 0x3C, kDisplayTitle, 0, 0);
  if (std::strcmp(argv[3], "size") == 0) {
    SendMessageW(s_view->Window(), kFileListSort, kDisplaySize, 0);
    UpdateWindow(s_view->Window());
  }
  std::printf("%d\n", count);
  s_view->Destroy();
  FreeShellItem(folder);
  DestroyWindow(parent);
  ExitShellLibrary(FALSE);
  return count > 0 ? 0 : Fail("empty list");
}
