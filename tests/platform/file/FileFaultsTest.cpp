// The test hook that fails chosen file calls, and the system's error texts.

#include <gtest/gtest.h>
#include <vocel/filefaults.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Shared between a test and the hook through the context pointer: the hook appends each call's
// name, and failAt picks the ordinal to fail.
struct Recorded {
  std::vector<std::string> calls;
  unsigned long failAt;
};

// Ordinals count from 1. Returning 0 lets the call go ahead, and any other value becomes the error
// it fails with. The name is copied into a std::string, so the record does not depend on the
// pointer passed in.
DWORD RecordAndFail(unsigned long ordinal, const char* call, void* context) {
  Recorded* recorded = static_cast<Recorded*>(context);
  recorded->calls.push_back(call);
  return ordinal == recorded->failAt ? ERROR_WRITE_FAULT : 0;
}

TEST(FileFaults, FailsTheChosenCallBeforeItDoesAnything) {
  // The third counted call is the second write: CreateFileW is 1, the write of "ab" 2, the write
  // of "cd" 3 and MoveFileW 4. CloseHandle is not counted.
  Recorded recorded{{}, 3};
  device::SetFileCallHook(RecordAndFail, &recorded);
  HANDLE file = CreateFileW(u"\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "ab", 2, &written, nullptr));
  EXPECT_FALSE(WriteFile(file, "cd", 2, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  // The count was 2 after the first write, so the failing call must have reset it.
  EXPECT_EQ(written, 0u);
  CloseHandle(file);
  EXPECT_TRUE(MoveFileW(u"\\f.txt", u"\\g.txt"));
  EXPECT_EQ(device::FileCallCount(), 4u);
  // The hook is removed before the test returns, because its context points at a local variable.
  device::SetFileCallHook(nullptr, nullptr);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(u"\\g.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 2u) << "the failed write wrote nothing";
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"CreateFileW", "WriteFile", "WriteFile", "MoveFileW"}));
}

TEST(FormatMessage, KnowsSomeSystemTextsAndSaysSoForOthers) {
  WCHAR text[64];
  EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_INVALID_PARAMETER,
                           0, text, 64, nullptr),
            0u);
  // The whole text is compared, so no line break may follow the full stop.
  EXPECT_EQ(std::u16string(text), u"The parameter is incorrect.");
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, text, 64, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  // The text has 27 characters and the buffer holds 5. The call fails with 0 instead of handing
  // back a shortened text.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INVALID_PARAMETER, 0, text, 5, nullptr), 0u);
}

}  // namespace
