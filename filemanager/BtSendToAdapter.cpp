// The Bluetooth send-to library's adapter (its absent form).

#include "filemanager/BtSendToAdapter.h"

namespace {

constexpr WCHAR kSendToLibrary[] = u"BTCESendTo";

}  // namespace

int SendWithBtSendTo(HWND, const ShellItem* const*, UINT) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  HMODULE library = LoadLibraryW(kSendToLibrary);
  // No member of the library's sender is called here (see the header): a
  // library that loads counts as one without them.
  if (library)
    FreeLibrary(library);
  SetCursor(previous);
  return 0;
}

BOOL BtSendToAvailable() {
  static int available = -1;
  if (available < 0)
    available = SendWithBtSendTo(nullptr, nullptr, 0);
  return available;
}
