// Bench driver of the list view, run by bench/listview.sh.
//   ListViewBench <device root> <repaints>
// Scrolls a report list of 100 000 owner-data items a page at a time and
// repaints it after each step; the peer is the same list holding 40 items of
// its own, scrolled between its ends, so that both repaint a whole page of
// the same rows per step. Prints "<case> <microseconds per repaint>" for
// each, the median of 7 rounds taken by turns. Not part of the system: a
// host program linked with the platform library, drawing off screen.
#include <windows.h>

#include <commctrl.h>
#include <vocel/device.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kOwnerDataItems = 100000;
constexpr int kPlainItems = 40;
constexpr int kRounds = 7;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_GETDISPINFOW) {
    NMLVDISPINFOW* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
    if (info->item.mask & LVIF_TEXT) {
      char16_t text[32];
      const int value = info->item.iSubItem ? info->item.iItem * 7 % 9973 : info->item.iItem;
      std::u16string shown = info->item.iSubItem ? u"" : u"Memo ";
      int length = 0;
      for (int rest = value; length == 0 || rest; rest /= 10)
        text[length++] = static_cast<char16_t>(u'0' + rest % 10);
      std::reverse(text, text + length);
      shown.append(text, static_cast<size_t>(length));
      if (info->item.iSubItem)
        shown += u" KB";
      lstrcpynW(info->item.pszText, shown.c_str(), info->item.cchTextMax);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeList(HWND parent, bool ownerData) {
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | (ownerData ? LVS_OWNERDATA : 0),
                              0, 0, 240, 290, parent, nullptr, nullptr, nullptr);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.pszText = const_cast<LPWSTR>(u"Name");
  column.cx = 140;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  column.pszText = const_cast<LPWSTR>(u"Size");
  column.cx = 80;
  column.fmt = LVCFMT_RIGHT;
  SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  if (ownerData) {
    SendMessageW(list, LVM_SETITEMCOUNT, kOwnerDataItems, 0);
  } else {
    for (int i = 0; i < kPlainItems; ++i) {
      LVITEMW item = {};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(LPSTR_TEXTCALLBACKW);
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  return list;
}

// Microseconds per repaint over count page steps.
double Scroll(HWND list, int count, bool toAndFro) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const WORD code = toAndFro ? (i % 2 ? SB_TOP : SB_BOTTOM) : SB_PAGEDOWN;
    SendMessageW(list, WM_VSCROLL, code, 0);
    UpdateWindow(list);
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / count;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ListViewBench <device root> <repaints>\n");
    return 1;
  }
  device::SetRoot(argv[1]);
  if (!device::EnsureLayout()) {
    std::fprintf(stderr, "ListViewBench: device root\n");
    return 1;
  }
  const int repaints = std::max(1, std::atoi(argv[2]));
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = ParentProc;
  windowClass.lpszClassName = u"ListViewBench";
  RegisterClassW(&windowClass);
  HWND parent = CreateWindowExW(0, u"ListViewBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                                nullptr, nullptr);
  HWND ownerData = MakeList(parent, true);
  HWND plain = MakeList(parent, false);
  ShowWindow(plain, SW_HIDE);
  std::vector<double> ours, peer;
  for (int round = 0; round < kRounds; ++round) {
    ShowWindow(plain, SW_HIDE);
    ShowWindow(ownerData, SW_SHOW);
    SendMessageW(ownerData, WM_VSCROLL, SB_TOP, 0);
    ours.push_back(Scroll(ownerData, repaints, false));
    ShowWindow(ownerData, SW_HIDE);
    ShowWindow(plain, SW_SHOW);
    peer.push_back(Scroll(plain, repaints, true));
  }
  std::printf("owner-data %.1f\nplain %.1f\n", Median(ours), Median(peer));
  DestroyWindow(parent);
  return 0;
}
