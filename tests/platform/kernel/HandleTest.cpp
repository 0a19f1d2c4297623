/*
 * Checks that CloseHandle refuses null and a made-up handle value, the latter with
 * ERROR_INVALID_HANDLE.
 */
#include <gtest/gtest.h>
#include <windows.h>

TEST(Handle, ClosingAnUnknownHandleFailsWithInvalidHandle) {
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(4000)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(nullptr));
}
