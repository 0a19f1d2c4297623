// The icons of the file types: each decoder the device tool registers names
// an icon of its own library, which the registry loads for its extension.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "StagedCodecs.h"

namespace {

struct IconCase {
  const char* name;
  const char16_t* extension;
  const char16_t* library;
  DWORD iconId;
  COLORREF band;  // the colour of the type's band across the sheet's lower part
};

// The icon drawn at 16x16 on white: the colour in the middle of its band.
COLORREF BandColour(HICON icon) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT all{0, 0, 16, 16};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
  const COLORREF colour = GetPixel(dc, 5, 12);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return colour;
}

bool Near(COLORREF a, COLORREF b) {
  auto close = [](int x, int y) { return x - y < 24 && y - x < 24; };
  return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

class FileTypeIcon : public codecs_test::StagedCodecs, public testing::WithParamInterface<IconCase> {};

TEST_P(FileTypeIcon, ComesFromTheDecodersLibrary) {
  const IconCase& c = GetParam();
  CodecInfo info{};
  ASSERT_TRUE(m_registry->FindByExtension(c.extension, kCodecTypeDecoder, &info, nullptr));
  EXPECT_EQ(info.iconId, c.iconId) << "registered";
  WCHAR module[MAX_PATH] = {};
  DWORD iconId = 0;
  HICON icon = m_registry->LoadIcon(c.extension, module, &iconId);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(std::u16string(module), c.library);
  EXPECT_EQ(iconId, c.iconId);
  const COLORREF band = BandColour(icon);
  EXPECT_TRUE(Near(band, c.band)) << std::hex << band;
  DestroyIcon(icon);
}

INSTANTIATE_TEST_SUITE_P(
    Types, FileTypeIcon,
    testing::Values(IconCase{"Wav", u"wav", u"\\Program Files\\Vocel\\wavplugin.dll", 201, RGB(38, 104, 200)},
                    IconCase{"Mp3", u"MP3", u"\\Program Files\\Vocel\\mp3plugin.dll", 202, RGB(214, 84, 30)},
                    IconCase{"Ogg", u"ogg", u"\\Program Files\\Vocel\\vorbisplugin.dll", 203, RGB(40, 150, 80)}),
    [](const testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

}  // namespace
