/*
 * Checks what windows draw on the device's screen, by measuring texts against their controls and
 * by hashing the screen's pixels. A test first calls RunsOnScreen, which runs it again in a child
 * process when the screen size is another. Pending messages have to be handled before a hash is
 * taken, or it describes a half-drawn window; ExpectScreen leaves that to its caller. Differences
 * are reported as test failures, with pictures written below the build folder, and the checks go
 * on after a failure.
 */
#include "support/ScreenSupport.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/gdidebug.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

HMODULE LoadUiResources() {
  static const WCHAR kDevicePath[] = u"\\My Documents\\UiTest.mui";
  // The library is copied from the build into this test's device root first, because the loader is
  // given a device path. Both spellings of that path must name the same file.
  std::string bytes = ReadHostFile(std::string(VOCEL_BUILD_DIR) + "/tests/uires/UiTest.mui");
  if (bytes.empty() || !WriteHostFile(HostPath("\\My Documents\\UiTest.mui"), bytes))
    return nullptr;
  return LoadLibraryExW(kDevicePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

void PumpUntilIdle() {
  MSG msg;
  // PeekMessageW returns at once when the queue is empty, where GetMessageW would wait.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void PaintPending() {
  MSG msg;
  // The filter leaves input, timers and other posted messages in the queue. A window has to
  // validate its area while painting, or its WM_PAINT would be found again without end.
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
    DispatchMessageW(&msg);
}

// True means that the test body should go on here. False means that the child has already run it,
// or that a failure was added, so the caller must return at once. Call it only inside a running
// test, whose name becomes the child's filter.
bool RunsOnScreen(int width, int height) {
  if (GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height)
    return true;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  char self[4096] = {};
  // readlink writes no end mark, so the path is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    ADD_FAILURE() << "cannot find the test program";
    return false;
  }
  std::string command = "VOCEL_SCREEN=" + std::to_string(width) + "x" + std::to_string(height) + " '" +
                        std::string(self, static_cast<size_t>(length)) + "' --gtest_filter='" + filter + "' 2>&1";
  std::string output;
  if (FILE* child = popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t read;
    while ((read = fread(chunk, 1, sizeof chunk, child)) > 0)
      output.append(chunk, read);
    int status = pclose(child);
    // The exit code alone is not enough: a filter that matches no test, or a skipped test, can
    // also end with 0.
    bool passed = status == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos;
    EXPECT_TRUE(passed) << "on a " << width << "x" << height << " screen:\n" << output;
  } else {
    ADD_FAILURE() << "cannot start " << command;
  }
  return false;
}

namespace {

bool ScreenBits(const uint8_t** bits, size_t* size) {
  DIBSECTION section = {};
  // The pixels can be read directly only when the bitmap is a DIB section; otherwise bmBits is
  // null. The pointer stays the bitmap's and must not be freed.
  if (!GetObjectW(gdidebug::ScreenBitmap(), sizeof section, &section) || !section.dsBm.bmBits)
    return false;
  *bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
  *size = static_cast<size_t>(section.dsBm.bmWidthBytes) * section.dsBm.bmHeight;
  return true;
}

// What a static or a check box shows of its text: the room beside a box,
// and whether the text may take more than one line. False for controls
// that show no text of their own (pictures, frames, push buttons, owner
// drawn ones).
bool TextRoom(HWND control, RECT* room, bool* wraps) {
  WCHAR className[32] = {};
  GetClassNameW(control, className, 32);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  GetClientRect(control, room);
  const std::u16string name(className);
  if (name == u"Static") {
    const LONG kind = style & SS_TYPEMASK;
    // Of the kinds let through, the no-word-wrap and simple ones stay on one line, so only left,
    // center and right may wrap.
    if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT && kind != SS_LEFTNOWORDWRAP && kind != SS_SIMPLE)
      return false;
    *wraps = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
    return true;
  }
  if (name != u"Button")
    return false;
  const LONG kind = style & BS_TYPEMASK;
  if (kind != BS_CHECKBOX && kind != BS_AUTOCHECKBOX && kind != BS_3STATE && kind != BS_AUTO3STATE &&
      kind != BS_RADIOBUTTON && kind != BS_AUTORADIOBUTTON)
    return false;
  room->right -= 17 * GetSystemMetrics(SM_CXBORDER);  // the box and the gap beside it
  *wraps = (style & BS_MULTILINE) != 0;
  return true;
}

}  // namespace

void ExpectNoTextCut(HWND dialog, const std::string& name) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT room;
    bool wraps = false;
    // Tests the control's own style bit, so a control counts even while its dialog is hidden.
    if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) || !TextRoom(child, &room, &wraps))
      continue;
    WCHAR text[512] = {};
    const int length = GetWindowTextW(child, text, 512);
    if (length <= 0)
      continue;
    HDC hdc = GetDC(child);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(child, WM_GETFONT, 0, 0));
    // A new device context holds the system font, so measuring without the control's own font
    // would give the wrong size. The old font goes back before the context is released.
    HGDIOBJ previous = font ? SelectObject(hdc, font) : nullptr;
    // The width goes in as the limit for wrapping, and DrawTextW grows the height from 0. A single
    // word wider than the limit widens the rectangle instead, which the first check below catches.
    RECT needed{0, 0, room.right - room.left, 0};
    DrawTextW(hdc, text, length, &needed, DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    if (previous)
      SelectObject(hdc, previous);
    ReleaseDC(child, hdc);
    const std::u16string shown(text, static_cast<size_t>(length));
    EXPECT_LE(needed.right, room.right - room.left)
        << name << ": control " << GetDlgCtrlID(child) << " is too narrow for \"" << std::string(shown.begin(), shown.end()) << "\"";
    // A line's last row of pixels is below every descender: one row less
    // cuts nothing.
    EXPECT_LE(needed.bottom - 1, room.bottom - room.top)
        << name << ": control " << GetDlgCtrlID(child) << " is too low for \"" << std::string(shown.begin(), shown.end()) << "\"";
  }
}

// A list box keeps two borders' room on each side of a row's text.
void ExpectNoRowCut(HWND list, const std::string& name) {
  RECT client;
  GetClientRect(list, &client);
  // With a border of 1 pixel, a client width of 240 leaves 236 for the text.
  const int room = client.right - client.left - 4 * GetSystemMetrics(SM_CXBORDER);
  HDC hdc = GetDC(list);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(hdc, font) : nullptr;
  const int rows = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    WCHAR text[512] = {};
    // LB_GETTEXT takes no buffer size, so a row that would not fit with its end mark is left out.
    if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0) >= 512)
      continue;
    const int length = static_cast<int>(SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text)));
    RECT needed{0, 0, room, 0};
    // An ampersand in a row is measured as a character, not as the mark of an underlined letter.
    DrawTextW(hdc, text, length, &needed, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // LB_GETTEXT returns -1 on an error, which as a size would be enormous.
    const std::u16string shown(text, static_cast<size_t>(length > 0 ? length : 0));
    EXPECT_LE(needed.right, room) << name << ": list " << GetDlgCtrlID(list) << " cuts row \""
                                  << std::string(shown.begin(), shown.end()) << "\"";
  }
  if (previous)
    SelectObject(hdc, previous);
  ReleaseDC(list, hdc);
}

// Paints straight onto the screen, past all windows, so whatever is not painted afterwards keeps
// this color and goes into the next hash.
void ClearScreen(COLORREF color) {
  HDC hdc = GetDC(nullptr);
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &screen, brush);
  DeleteObject(brush);
  ReleaseDC(nullptr, hdc);
}

// Hashes the rows as they lie in memory, including bytes that pad a row, so one changed pixel
// anywhere on the screen changes the input. Returns 0 when the pixels cannot be read.
uint64_t ScreenHash() {
  const uint8_t* bits = nullptr;
  size_t size = 0;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  if (!ScreenBits(&bits, &size))
    return 0;
  for (size_t i = 0; i < size; ++i)
    hash = (hash ^ bits[i]) * 1099511628211ull;
  return hash;
}

void ExpectScreen(const std::string& name, uint64_t expected) {
  uint64_t actual = ScreenHash();
  if (actual == expected)
    return;
  std::string folder = std::string(VOCEL_BUILD_DIR) + "/tests/screenshots";
  // The result is ignored because the folder usually exists already; its parent must exist.
  mkdir(folder.c_str(), 0755);
  std::string path = folder + "/" + name + ".png";
  gdidebug::WriteBitmapPng(gdidebug::ScreenBitmap(), path);
  char line[64];
  // Printed as a C++ literal with all 16 digits, in the form an expected value has in a test.
  std::snprintf(line, sizeof line, "0x%016" PRIx64 "ull", actual);
  ADD_FAILURE() << "screen " << name << " differs: hash " << line << ", picture in " << path;
}

void ExpectSameWhenDrawnAgain(HWND window, const std::string& name) {
  PumpUntilIdle();
  const uint64_t before = ScreenHash();
  const std::string folder = std::string(VOCEL_BUILD_DIR) + "/tests/screenshots";
  mkdir(folder.c_str(), 0755);
  // Written before the outcome is known, since the wipe below destroys these pixels; removed again
  // when both drawings agree.
  const std::string beforePath = folder + "/" + name + "-before.png";
  gdidebug::WriteBitmapPng(gdidebug::ScreenBitmap(), beforePath);
  // Wiped first, so that a part nothing paints shows as a difference too.
  RECT area;
  GetWindowRect(window, &area);
  HDC screen = GetDC(nullptr);
  HBRUSH wipe = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(screen, &area, wipe);
  DeleteObject(wipe);
  ReleaseDC(nullptr, screen);
  // Moves and resizes nothing: SWP_FRAMECHANGED makes the window work out its frame again and
  // redraw, and the pump below carries out the painting.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpUntilIdle();
  if (ScreenHash() == before) {
    std::remove(beforePath.c_str());
    return;
  }
  const std::string redrawnPath = folder + "/" + name + "-redrawn.png";
  gdidebug::WriteBitmapPng(gdidebug::ScreenBitmap(), redrawnPath);
  ADD_FAILURE() << name << " differs from the same window drawn again: " << beforePath << " against " << redrawnPath;
}

const std::vector<std::pair<int, int>>& DialogScreenSizes() {
  static const std::vector<std::pair<int, int>> sizes = {{240, 320}, {480, 640}, {176, 220}, {320, 240}};
  return sizes;
}

void ExpectFullScreenDialog(HWND dialog, int width, int height, HWND main, bool fillsHeight, const std::string& name,
                            const Goldens& golden) {
  RECT bounds;
  GetWindowRect(dialog, &bounds);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, width);
  // The dialog must end above the menu bar: with a bar of 26 pixels, a screen 320 high expects
  // 294.
  EXPECT_EQ(bounds.bottom, height - GetSystemMetrics(SM_CYMENU));
  RECT client;
  GetClientRect(dialog, &client);
  if (main) {
    RECT control;
    GetWindowRect(main, &control);
    // A RECT is passed as its two corner points, which turns screen coordinates into the dialog's
    // client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&control), 2);
    EXPECT_LE(control.left, client.left + 7 * GetSystemMetrics(SM_CXBORDER));
    EXPECT_GE(control.right, client.right - 7 * GetSystemMetrics(SM_CXBORDER));
    // Filling the height means taking more than half of the client area, which leaves room for
    // other controls.
    if (fillsHeight) {
      EXPECT_GT(control.bottom - control.top, (client.bottom - client.top) / 2);
    }
  }
  // Every control shows, or the dialog scrolls to it (a list may reach a
  // few borders past the edge on purpose).
  if (!(GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL)) {
    const int tolerance = 4 * GetSystemMetrics(SM_CYBORDER);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT place;
      GetWindowRect(child, &place);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
      if ((GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) && place.bottom > client.bottom + tolerance)
        ADD_FAILURE() << name << ": control " << GetDlgCtrlID(child) << " lies below the screen, which does not scroll";
    }
  }
  // A size without a golden value, such as 320x240, gives 0 and skips the picture check; the
  // layout checks above still apply.
  const uint64_t expected = width == 240 && height == 320 ? golden.at240x320
                            : width == 480 && height == 640 ? golden.at480x640
                            : width == 176 && height == 220 ? golden.at176x220
                                                            : 0;
  if (expected) {
    // Paints what is still pending, so that the hash sees the finished dialog.
    PumpUntilIdle();
    ExpectScreen(name + "-" + std::to_string(width) + "x" + std::to_string(height), expected);
  }
}

}  // namespace testing_support
