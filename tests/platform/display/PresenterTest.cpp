// The screen's desktop window: where the screen lies at whole-pixel scales,
// which stylus point a window point is, and which device key each desktop
// key stands for.

#include "display/FrameScaler.h"
#include "display/KeyMap.h"
#include "display/Presenter.h"
#include "display/SdlVideo.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace platform::display;

TEST(Presenter, PlacesTheScreenAtTheLargestWholeScaleCentred) {
  struct Case {
    int windowWidth, windowHeight, screenWidth, screenHeight;
    int scale, x, y;
  };
  // The scale is the smaller of the two whole quotients, at least 1, and half of what is left over
  // goes before the screen. 719x1000 gives min(719/240, 1000/320) = 2, so x = (719 - 480) / 2 =
  // 119 and y = (1000 - 640) / 2 = 180. A window too small for scale 1 gets negative offsets, (100
  // - 240) / 2 = -70, and an empty screen must not divide by zero.
  const Case cases[] = {
      {240, 320, 240, 320, 1, 0, 0},     {720, 960, 240, 320, 3, 0, 0},  {800, 960, 240, 320, 3, 40, 0},
      {719, 1000, 240, 320, 2, 119, 180}, {100, 100, 240, 320, 1, -70, -110}, {0, 0, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const Placement placement = PlaceScreen(c.windowWidth, c.windowHeight, c.screenWidth, c.screenHeight);
    EXPECT_EQ(placement.scale, c.scale) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(placement.x, c.x) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(placement.y, c.y) << c.windowWidth << "x" << c.windowHeight;
  }
  // The starting scale stays below a tight fit: on 1080 lines, scale 3 would take 960, yet 2 is
  // expected. A desktop too small for the screen still gives 1.
  EXPECT_EQ(InitialScale(1920, 1080, 240, 320), 2);
  EXPECT_EQ(InitialScale(3840, 2160, 240, 320), 5);
  EXPECT_EQ(InitialScale(800, 600, 480, 640), 1);
}

TEST(Presenter, WindowPointsBecomeScreenPointsEvenInTheBorder) {
  // Division by the scale must round down, not toward zero: (39 - 40) / 3 has to be -1, or the
  // border beside the screen would count as its first column.
  const Placement placement = {3, 40, 0};
  const struct {
    int x, y, screenX, screenY;
  } cases[] = {{40, 0, 0, 0}, {42, 2, 0, 0}, {43, 5, 1, 1}, {39, 0, -1, 0}, {0, 0, -14, 0}, {759, 959, 239, 319}};
  for (const auto& c : cases) {
    const POINT point = ScreenPointOf(placement, c.x, c.y);
    EXPECT_EQ(point.x, c.screenX) << c.x;
    EXPECT_EQ(point.y, c.screenY) << c.y;
  }
}

// A result of 0 means that no device key is pressed. Control turns the function keys into a run of
// codes, F1 at 0xC1 and F12 at 0xC1 + 11 = 0xCC, but leaves letters as they are.
TEST(KeyMap, DesktopKeysStandForTheDeviceKeys) {
  const struct {
    int host;
    uint16_t modifiers;
    UINT device;
  } cases[] = {
      {SDLK_F1, 0, VK_TSOFT1},           {SDLK_F2, 0, VK_TSOFT2},          {SDLK_ESCAPE, 0, VK_TBACK},
      {SDLK_RETURN, 0, VK_RETURN},       {SDLK_KP_ENTER, 0, VK_RETURN},    {SDLK_UP, 0, VK_UP},
      {SDLK_a, 0, 'A'},                  {SDLK_z, kHostShift, 'Z'},        {SDLK_5, 0, '5'},
      {SDLK_8, kHostShift, 0},           {SDLK_KP_0, 0, '0'},              {SDLK_KP_7, 0, '7'},
      {SDLK_F8, 0, VK_TSTAR},            {SDLK_F9, 0, VK_TPOUND},          {SDLK_F6, 0, VK_TVOLUMEUP},
      {SDLK_PAGEDOWN, 0, VK_TVOLUMEDOWN}, {SDLK_F1, kHostControl, 0xC1},  {SDLK_F12, kHostControl, 0xCC},
      {SDLK_F3, kHostControl | kHostShift, 0xCF}, {SDLK_F4, kHostControl | kHostShift, VK_TEND},
      {SDLK_a, kHostControl, 'A'},       {SDLK_LALT, 0, VK_LMENU},         {SDLK_CAPSLOCK, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DeviceKeyOf(c.host, c.modifiers), c.device) << "host key " << c.host << " modifiers " << c.modifiers;
}

TEST(KeyMap, TypedCharactersThatNoKeyTypedComeAsText) {
  const struct {
    char32_t character;
    TypedAs typed;
    UINT key;
  } cases[] = {{U'*', TypedAs::Key, VK_TSTAR},    {U'#', TypedAs::Key, VK_TPOUND}, {U'q', TypedAs::AlreadyTyped, 0},
               {U'Q', TypedAs::AlreadyTyped, 0}, {U'4', TypedAs::AlreadyTyped, 0}, {U' ', TypedAs::AlreadyTyped, 0},
               {U'.', TypedAs::Text, 0},         {U'\u00e9', TypedAs::Text, 0}};
  for (const auto& c : cases) {
    // Starts at a value no case expects, so the test fails if HowTyped leaves the key unset when
    // it should be 0.
    UINT key = 99;
    EXPECT_EQ(HowTyped(c.character, &key), c.typed) << static_cast<unsigned>(c.character);
    EXPECT_EQ(key, c.key);
  }
}

}  // namespace

// Parts of the screen go into the window scaled with repeated pixels, in the
// window's pixel layout, and cut at the window's edges.
TEST(FrameScaler, PutsPartsScaledAndConvertedAndCutAtTheWindow) {
  // RGB 565, row by row. Full 5 and 6 bit channels must widen to 0xFF, where a bare shift would
  // give 0xF8 or 0xFC.
  const uint16_t screen[2 * 2] = {0xF800, 0x07E0, 0x001F, 0xFFFF};  // red green / blue white
  struct Case {
    PixelLayout layout;
    ScaledPlacement placement;
    RECT part;
    RECT written;
    int x, y;  // a window pixel to look at
    uint32_t value;
  };
  PixelLayout rgb888;  // the default: XRGB 8888
  PixelLayout argb = rgb888;
  // With an alpha mask the written pixels must come out opaque, hence 0xFFFFFFFF for white.
  argb.alphaMask = 0xFF000000;
  PixelLayout rgb565;
  rgb565.bytesPerPixel = 2;
  rgb565.redShift = 11;
  rgb565.greenShift = 5;
  rgb565.redLoss = 3;
  rgb565.greenLoss = 2;
  rgb565.blueLoss = 3;
  // Placements read scale, x, y, window width, window height. In the argb case part (1,1)-(2,2)
  // starts at 1 + 1 * 3 = 4 and ends before 7. At offset -2, window pixel 2 shows screen pixel (2
  // + 2) / 3 = 1. A part wholly outside gives an empty rectangle at zero.
  const Case cases[] = {
      {rgb888, {2, 0, 0, 8, 8}, {0, 0, 2, 2}, {0, 0, 4, 4}, 3, 1, 0x00FF00},
      {rgb888, {2, 0, 0, 8, 8}, {0, 1, 1, 2}, {0, 2, 2, 4}, 1, 3, 0x0000FF},
      {argb, {3, 1, 1, 8, 8}, {1, 1, 2, 2}, {4, 4, 7, 7}, 6, 6, 0xFFFFFFFF},
      {rgb565, {1, 0, 0, 8, 8}, {0, 0, 2, 2}, {0, 0, 2, 2}, 0, 0, 0xF800},
      {rgb888, {3, -2, -2, 3, 3}, {0, 0, 2, 2}, {0, 0, 3, 3}, 0, 0, 0xFF0000},  // window smaller than the screen
      {rgb888, {3, -2, -2, 3, 3}, {0, 0, 2, 2}, {0, 0, 3, 3}, 2, 2, 0xFFFFFF},
      {rgb888, {2, 6, 6, 8, 8}, {1, 1, 2, 2}, {0, 0, 0, 0}, 0, 0, 0},  // off the window
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> window(8 * 8 * 4, 0);
    // Rows stay 8 pixels apart even where the placement's window is 3 wide, so the scaler has to
    // step by the pitch, not by the window width.
    const int pitch = 8 * c.layout.bytesPerPixel;
    FrameScaler scaler;
    const RECT written = scaler.Put(screen, 2, c.part, c.placement, c.layout, window.data(), pitch);
    EXPECT_EQ(written.left, c.written.left);
    EXPECT_EQ(written.top, c.written.top);
    EXPECT_EQ(written.right, c.written.right);
    EXPECT_EQ(written.bottom, c.written.bottom);
    // Zeroed first because a 565 pixel fills just two of the four bytes.
    uint32_t value = 0;
    std::memcpy(&value, window.data() + c.y * pitch + c.x * c.layout.bytesPerPixel, c.layout.bytesPerPixel);
    EXPECT_EQ(value, c.value) << c.x << "," << c.y;
  }
}
