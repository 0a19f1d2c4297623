/*
 * Asks for the version with a size field of 0, with null and with the right size, and expects only
 * the last call to fill the record.
 */
#include <gtest/gtest.h>
#include <windows.h>

TEST(Version, ReportsTheDeviceGenerationOnlyToARecordOfTheRightSize) {
  OSVERSIONINFOW info = {};
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetVersionExW(nullptr));
  info.dwOSVersionInfoSize = sizeof info;
  // Dirtied beforehand, so that the 0 found at the end must have been written by the call.
  info.szCSDVersion[0] = u'x';
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 2u);
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_CE));
  EXPECT_EQ(info.szCSDVersion[0], 0);
}
