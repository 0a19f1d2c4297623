// The device tool's stylus, keys and screenshots against a running device
// program (the tapper helper), from outside, as a person or a script
// drives it.

#include "support/ChildProgram.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <aygshell.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::RunDeviceTool;

class ScreenTool : public testing::Test {
 protected:
  void Start(const char* screen = nullptr) {
    m_program = std::make_unique<testing_support::ChildProgram>(testing_support::HelperProgram("tapper"),
                                                                std::vector<std::string>{},
                                                                testing_support::DeviceRoot(), screen);
    ASSERT_EQ(m_program->ReadLine(), "ready");
  }

  std::string Said() { return m_program->ReadLine(); }

  // A pixel of a screenshot the tool took into "\My Documents".
  static COLORREF ShotPixel(const char* name, int x, int y) {
    const std::string device = std::string("\\My Documents\\") + name;
    if (RunDeviceTool({"screenshot", testing_support::HostPath(device)}).exitCode != 0)
      return CLR_INVALID;
    std::u16string path(device.begin(), device.end());
    HBITMAP picture = SHLoadImageFile(path.c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, picture);
    const COLORREF pixel = picture ? GetPixel(dc, x, y) : CLR_INVALID;
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(picture);
    return pixel;
  }

  std::unique_ptr<testing_support::ChildProgram> m_program;
};

TEST_F(ScreenTool, TapKeysTextAndScreenshotsReachTheRunningProgram) {
  Start();
  EXPECT_EQ(ShotPixel("before.png", 50, 40), RGB(0, 0, 255));
  EXPECT_EQ(ShotPixel("before.png", 200, 300), RGB(255, 255, 255));

  EXPECT_EQ(RunDeviceTool({"tap", "50", "40"}).exitCode, 0);
  EXPECT_EQ(Said(), "down 50 40");
  // The repaint the press asked for may come before the release arrives.
  std::vector<std::string> after = {Said(), Said()};
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, (std::vector<std::string>{"painted", "up 50 40"}));
  EXPECT_EQ(ShotPixel("after.png", 50, 40), RGB(0, 255, 0));

  EXPECT_EQ(RunDeviceTool({"key", "action"}).exitCode, 0);
  EXPECT_EQ(Said(), "key 13 down");
  EXPECT_EQ(Said(), "char 13");
  EXPECT_EQ(Said(), "key 13 up");

  // The first application button is the program's hot key; its release
  // reaches the focus window as a key.
  EXPECT_EQ(RunDeviceTool({"key", "app1"}).exitCode, 0);
  EXPECT_EQ(Said(), "hotkey 7 8 193");
  EXPECT_EQ(Said(), "key 193 up");

  EXPECT_EQ(RunDeviceTool({"key", "0x26", "down"}).exitCode, 0);
  EXPECT_EQ(Said(), "key 38 down");
  EXPECT_EQ(RunDeviceTool({"key", "up", "up"}).exitCode, 0);
  EXPECT_EQ(Said(), "key 38 up");

  EXPECT_EQ(RunDeviceTool({"text", "\xC3\xA9!"}).exitCode, 0);
  EXPECT_EQ(Said(), "char 233");
  EXPECT_EQ(Said(), "char 33");

  EXPECT_EQ(RunDeviceTool({"hold", "200", "30", "300"}).exitCode, 0);
  EXPECT_EQ(Said(), "down 200 30");
  EXPECT_EQ(Said(), "up 200 30");
  EXPECT_EQ(Said(), "held");
}

TEST_F(ScreenTool, RefusesWhatCannotBeDoneAndKeepsWorking) {
  EXPECT_EQ(RunDeviceTool({"tap", "10", "10"}).exitCode, 1) << "no program shows a window yet";
  Start();
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
  };
  const Case cases[] = {
      {{"tap", "240", "10"}, 1},        {{"tap", "-1", "10"}, 1},       {{"tap", "99999999999", "1"}, 2},
      {{"tap", "1"}, 2},                {{"hold", "1", "1", "-5"}, 2},  {{"key", "nosuchkey"}, 2},
      {{"key", "back", "sideways"}, 2}, {{"key", "0x1FF"}, 2},          {{"--pid", "1", "tap", "1", "1"}, 1},
      {{"screenshot"}, 2},
  };
  for (const Case& each : cases) {
    std::string line;
    for (const std::string& argument : each.arguments)
      line += argument + " ";
    EXPECT_EQ(RunDeviceTool(each.arguments).exitCode, each.exitCode) << line;
  }
  // A release of a key that is not down is nothing; the stylus is not left down.
  EXPECT_EQ(RunDeviceTool({"key", "back", "up"}).exitCode, 0);
  EXPECT_EQ(RunDeviceTool({"tap", "239", "319"}).exitCode, 0);
  EXPECT_EQ(Said(), "down 239 319");
  EXPECT_EQ(Said(), "up 239 319");
}

TEST_F(ScreenTool, ScreenshotsHaveTheProgramsScreenSize) {
  Start("480x640");
  EXPECT_EQ(ShotPixel("vga.png", 479, 639), RGB(255, 255, 255));
  EXPECT_EQ(ShotPixel("vga.png", 480, 0), CLR_INVALID);
  EXPECT_EQ(RunDeviceTool({"tap", "470", "630"}).exitCode, 0);
  EXPECT_EQ(Said(), "down 470 630");
}

}  // namespace
