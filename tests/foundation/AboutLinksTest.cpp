// The About box's vendor logo: taken from the path the registry names, at
// twice its size on a VGA screen with a tall menu bar.

#include "foundation/AboutLinks.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/Allocator.h"
#include "foundation/BitmapHolder.h"
#include "support/ScreenSupport.h"
#include "support/TestDevice.h"

namespace {

// A 12 x 8 bitmap file, 24 bits.
std::string SmallBitmapFile() {
  const int width = 12;
  const int height = 8;
  // Bitmap rows are padded to four bytes. Here 12 * 3 is 36, already a multiple of four, so the
  // pixels take 36 * 8 = 288 bytes and the file 342.
  const int row = (width * 3 + 3) / 4 * 4;
  std::string pixels(static_cast<size_t>(row * height), '\x40');
  std::string header(54, '\0');
  // Writes the low byte first, the order bitmap files use, whatever the byte order of the machine
  // running the test.
  auto put = [&header](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      header[at + i] = static_cast<char>(value >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  put(2, static_cast<uint32_t>(54 + pixels.size()), 4);
  // The pixels start after the 14-byte file header and the 40-byte info header.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<uint32_t>(pixels.size()), 4);
  return header + pixels;
}

SIZE LogoSize(const WCHAR* logoFile) {
  HWND parent = CreateWindowExW(0, u"Static", nullptr, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // The control needs this id because ShowAboutImages is given just the parent, and SS_BITMAP so
  // that it can hold a bitmap.
  HWND logo = CreateWindowExW(0, u"Static", nullptr, WS_CHILD | SS_BITMAP, 0, 0, 10, 10, parent,
                              reinterpret_cast<HMENU>(kAboutLogoImage), nullptr, nullptr);
  BitmapHolder iconHolder;
  BitmapHolder logoHolder;
  ShowAboutImages(parent, logoFile, &iconHolder, &logoHolder);
  HBITMAP shown = reinterpret_cast<HBITMAP>(SendMessageW(logo, STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info = {};
  // With no bitmap shown, the zeroed record makes the result 0 x 0.
  if (shown)
    GetObjectW(shown, sizeof info, &info);
  // The window goes while both holders still exist; they are destroyed on return.
  DestroyWindow(parent);
  return {info.bmWidth, info.bmHeight};
}

class AboutLogo : public testing::TestWithParam<int> {};

TEST_P(AboutLogo, ComesFromTheNamedPathScaledForTheScreen) {
  const int width = GetParam();
  if (!testing_support::RunsOnScreen(width, width * 4 / 3))
    return;
  ASSERT_TRUE(CreateAllocator());  // the enlarged copy's pixels
  ASSERT_TRUE(CreateDirectoryW(u"\\Storage", nullptr));
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Storage\\logo.bmp"), SmallBitmapFile()));
  // Both conditions must hold for doubling: then 12 x 8 becomes 24 x 16, otherwise the size stays
  // as in the file.
  const int factor = width == 480 && GetSystemMetrics(SM_CYMENU) >= 32 ? 2 : 1;
  const SIZE size = LogoSize(u"\\Storage\\logo.bmp");
  EXPECT_EQ(size.cx, 12 * factor);
  EXPECT_EQ(size.cy, 8 * factor);
  const SIZE missing = LogoSize(u"\\Storage\\none.bmp");
  EXPECT_EQ(missing.cx, 0) << "no file and no fallback bitmap: the control stays empty";
}

INSTANTIATE_TEST_SUITE_P(Screens, AboutLogo, testing::Values(240, 480));

}  // namespace
