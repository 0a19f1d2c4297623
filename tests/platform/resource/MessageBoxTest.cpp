// Message boxes never block headless: each is recorded and answered with its
// default button, or by the test's hook.

#include <gtest/gtest.h>
#include <vocel/testhooks.h>
#include <windows.h>

#include <string>

namespace {

struct DefaultAnswer {
  const char* name;
  UINT type;
  int expected;
};

void PrintTo(const DefaultAnswer& answer, std::ostream* out) { *out << answer.name; }

class MessageBoxDefault : public testing::TestWithParam<DefaultAnswer> {};

TEST_P(MessageBoxDefault, AnswersWithTheDefaultButton) {
  EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", GetParam().type), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    MessageBox, MessageBoxDefault,
    testing::Values(DefaultAnswer{"Ok", MB_OK | MB_ICONHAND, IDOK},
                    DefaultAnswer{"YesNo", MB_YESNO | MB_ICONQUESTION, IDYES},
                    DefaultAnswer{"YesNoSecond", MB_YESNO | MB_DEFBUTTON2, IDNO},
                    DefaultAnswer{"YesNoCancelThird", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                    DefaultAnswer{"OkThirdDoesNotExist", MB_OK | MB_DEFBUTTON3, IDOK},
                    DefaultAnswer{"RetryCancelSecond", MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
                    DefaultAnswer{"UnknownTypeActsAsOk", 0x0000000Eu, IDOK}),
    [](const testing::TestParamInfo<DefaultAnswer>& info) { return std::string(info.param.name); });

int AnswerNoAndCount(const device::MessageBoxRecord& box, void* context) {
  ++*static_cast<int*>(context);
  return IDNO;
}

TEST(MessageBox, RecordsEachBoxAndLetsTheHookAnswer) {
  device::ClearMessageBoxes();
  int calls = 0;
  device::SetMessageBoxAnswer(AnswerNoAndCount, &calls);
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(MessageBoxW(owner, u"Delete?", u"Vocel", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDNO);
  device::SetMessageBoxAnswer(nullptr, nullptr);
  EXPECT_EQ(calls, 2);
  std::vector<device::MessageBoxRecord> boxes = device::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].caption, u"Vocel");
  EXPECT_EQ(boxes[0].text, u"Delete?");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(boxes[0].threadId, GetCurrentThreadId());
  EXPECT_EQ(boxes[1].caption, u"Error");
  EXPECT_EQ(boxes[1].text, u"");
  device::ClearMessageBoxes();
  EXPECT_TRUE(device::MessageBoxes().empty());
}

}  // namespace
