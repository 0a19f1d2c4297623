// The choice list: pages of nine rows with "More...", choosing by key
// label, Up/Down and Enter, Backspace going back or cancelling, row heights,
// and the choice dialog passing choices and Back on.

#include <gtest/gtest.h>

#include "foundation/ChoiceDialog.h"
#include "foundation/ChoiceList.h"
#include "support/ScreenSupport.h"
#include "platform/helpers/uires/UiTest.h"

#include <string>
#include <vector>

namespace {

// What the list's parent was told: a chosen index, or -1 for a cancel.
std::vector<int> s_told;

// Records both of the list's reports in one sequence: the chosen index from wParam, or -1 for a
// cancel, which arrives as an ordinary IDCANCEL command.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kChoiceMessage)
    s_told.push_back(static_cast<int>(wParam));
  else if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
    s_told.push_back(-1);
  return DefWindowProcW(window, message, wParam, lParam);
}

class ChoiceListTest : public testing::Test {
 protected:
  void SetUp() override {
    // The record is global, so what an earlier test was told has to go first.
    s_told.clear();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ParentProc;
    windowClass.lpszClassName = u"ChoiceParent";
    RegisterClassW(&windowClass);
    m_parent = CreateWindowExW(0, u"ChoiceParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(m_parent, nullptr);
  }
  void TearDown() override {
    // Destroying the parent takes the list's window with it. The class can be unregistered only
    // once no window of it is left.
    DestroyWindow(m_parent);
    testing_support::PumpUntilIdle();
    UnregisterClassW(u"ChoiceParent", nullptr);
  }

  // Adds the items before the window exists, then creates the list over the full width. The height
  // is a parameter because row height depends on it.
  void Make(int items, int height = 320) {
    for (int i = 0; i < items; ++i) {
      std::u16string text = u"Choice " + std::u16string(1, static_cast<char16_t>(u'A' + i));
      ASSERT_NE(m_list.AddItem(text.c_str(), nullptr), nullptr);
    }
    const RECT rect{0, 0, 240, height};
    ASSERT_TRUE(m_list.Create(u"static", WS_CHILD | WS_VISIBLE | WS_TABSTOP, &rect, nullptr, m_parent, 0));
  }

  // Keys: digits and letters as they are, '^' Up, 'v' Down, '\r' Enter,
  // '\b' Backspace; '@' and a row number (0-8): a tap on that row; '~' and
  // two row numbers: the stylus down on the first, lifted on the second.
  void Press(const std::string& keys) {
    for (size_t at = 0; at < keys.size(); ++at) {
      const char key = keys[at];
      if (key == '@' || key == '~') {
        // Moves past the row digit as well, so the loop does not send it as a key of its own.
        const int down = keys[++at] - '0';
        const int up = key == '~' ? keys[++at] - '0' : down;
        SendMessageW(m_list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(down));
        SendMessageW(m_list.Handle(), WM_LBUTTONUP, 0, RowPoint(up));
      } else if (key == '\b')
        SendMessageW(m_list.Handle(), WM_CHAR, VK_BACK, 0);
      else
        SendMessageW(m_list.Handle(), WM_KEYDOWN, key == '^' ? VK_UP : key == 'v' ? VK_DOWN : key == '\r' ? VK_RETURN : key, 0);
    }
    // Lets posted messages reach the parent before the test reads s_told.
    testing_support::PumpUntilIdle();
  }

  LPARAM RowPoint(int row) const {
    const int height = m_list.RowHeight();
    // Aims at the middle of the row, away from its edges. With rows of 36, row 3 gives y = 3 * 36
    // + 18 = 126.
    return MAKELPARAM(40, row * height + height / 2);
  }

  HWND m_parent = nullptr;
  ChoiceList m_list;
};

// The last three fields are expectations: the item index at the top of the page, the selected row
// within that page, and what the parent was told in order.
struct KeysCase {
  const char* name;
  int items;
  const char* keys;
  int firstIndex;
  int selectedRow;
  std::vector<int> told;
};

class ChoiceListKeys : public ChoiceListTest, public testing::WithParamInterface<KeysCase> {};

TEST_P(ChoiceListKeys, PageSelectAndChoose) {
  Make(GetParam().items);
  Press(GetParam().keys);
  EXPECT_EQ(m_list.FirstIndex(), GetParam().firstIndex);
  EXPECT_EQ(m_list.SelectedRow(), GetParam().selectedRow);
  EXPECT_EQ(s_told, GetParam().told);
}

// Nine items fit on one page. With more, the ninth row is "More...", so a page holds eight and the
// next starts at 8. In "92" with ten items, 9 turns the page and 2 picks row 1, index 8 + 1 = 9.
// In "99\b" the top goes from 0 to 8 to 16 and back to 8.
const KeysCase kKeysCases[] = {
    {"NineItemsEndWithTheNinth", 9, "9", 0, 8, {8}},
    {"TenItemsShowMore", 10, "9", 8, 0, {}},
    {"TheSecondPageHoldsTheRest", 10, "92", 8, 1, {9}},
    {"AKeyPastThePageDoesNothing", 4, "5", 0, 0, {}},
    {"AKeyOnTheSecondPage", 20, "93", 8, 2, {10}},
    {"LettersWorkToo", 5, "C", 0, 2, {2}},
    {"UpFromTheTopWrapsToTheLastRow", 4, "^", 0, 3, {}},
    {"UpFromTheTopOfAFullPage", 30, "^", 0, 8, {}},
    {"DownFromTheLastRowWraps", 3, "vvv", 0, 0, {}},
    {"EnterChoosesTheSelection", 6, "vv\r", 0, 2, {2}},
    {"EnterOnMoreTurnsThePage", 30, "^\r\r", 8, 0, {8}},
    {"BackspaceGoesAPageBack", 30, "99\b", 8, 0, {}},
    {"BackspaceOnTheFirstPageCancels", 30, "\b", 0, 0, {-1}},
    {"AnEmptyListTakesNoKeys", 0, "v1\r", 0, 0, {}},
    {"ATapChoosesItsRow", 5, "@3", 0, 3, {3}},
    {"ATapOnMoreTurnsThePage", 30, "@8@1", 8, 1, {9}},
    {"ATapBelowTheLastRowDoesNothing", 4, "@6", 0, 0, {}},
    {"LiftedOnAnotherRowChoosesNothing", 5, "~13", 0, 1, {}},
};
// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ChoiceListKeys, testing::ValuesIn(kKeysCases),
                         [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

struct HeightCase {
  int clientHeight;
  int rowHeight;
};

class ChoiceListRows : public ChoiceListTest, public testing::WithParamInterface<HeightCase> {};

// A ninth of the height goes to the nearest multiple of four, but not below 4: 320 / 9 is 35 and
// gives 36, 268 / 9 is 29 and gives 28, and a height of 0 still gives 4.
TEST_P(ChoiceListRows, AreANinthOfTheHeightInStepsOfFour) {
  Make(3, GetParam().clientHeight);
  EXPECT_EQ(m_list.RowHeight(), GetParam().rowHeight);
  // Paints once at the first size, so the resize meets a list that has already drawn its rows.
  UpdateWindow(m_list.Handle());
  // A new size makes new rows.
  SetWindowPos(m_list.Handle(), nullptr, 0, 0, 240, 2 * GetParam().clientHeight, SWP_NOMOVE | SWP_NOZORDER);
  // Not strictly greater, because doubling a height of 0 leaves the row at its minimum of 4.
  EXPECT_GE(m_list.RowHeight(), GetParam().rowHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChoiceListRows,
                         testing::Values(HeightCase{320, 36}, HeightCase{268, 28}, HeightCase{35, 4},
                                         HeightCase{26, 4}, HeightCase{0, 4}),
                         [](const testing::TestParamInfo<HeightCase>& info) {
                           return "Height" + std::to_string(info.param.clientHeight);
                         });

struct SizeCase {
  int width;
  int height;
};

class ChoiceListCover : public ChoiceListTest, public testing::WithParamInterface<SizeCase> {};

// Whatever the screen showed before (a menu that closed) is painted over,
// also below the last whole row and in the column an odd width leaves.
TEST_P(ChoiceListCover, PaintsItsWholeClient) {
  constexpr COLORREF kStale = RGB(255, 0, 255);
  const SizeCase size = GetParam();
  Make(3, size.height);
  SetWindowPos(m_list.Handle(), nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER);
  testing_support::PumpUntilIdle();
  testing_support::ClearScreen(kStale);
  HDC screen = GetDC(nullptr);
  const COLORREF staleAsShown = GetPixel(screen, 0, 0);  // the screen keeps fewer bits
  // The screen was filled behind the list's back, so the list has to be told to repaint all of
  // itself.
  InvalidateRect(m_list.Handle(), nullptr, TRUE);
  UpdateWindow(m_list.Handle());
  int stale = 0;
  // The parent and the list both sit at the screen's origin, so screen coordinates are also the
  // list's client coordinates.
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x)
      stale += GetPixel(screen, x, y) == staleAsShown;
  }
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(stale, 0);
}

// At height 268 the rows are 28 high, so nine of them end at 252 and leave a strip of 16 below;
// 239 is the odd width.
INSTANTIATE_TEST_SUITE_P(Cases, ChoiceListCover,
                         testing::Values(SizeCase{240, 320}, SizeCase{176, 170}, SizeCase{239, 268}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return "Size" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// A choice dialog that keeps what it was told.
class RecordingChoiceDialog : public ChoiceDialog {
 public:
  using ChoiceDialog::ChoiceDialog;
  BOOL OnInitDialog() override {
    const BOOL result = ChoiceDialog::OnInitDialog();
    for (const char16_t* text : {u"Recording", u"Playback", u"Storage"})
      m_list.AddItem(text, nullptr);
    return result;
  }
  // Records the index and does nothing else, so the dialog stays open after a choice and the Back
  // key can be tried on it next.
  void OnItemChosen(int index) override { chosen.push_back(index); }
  std::vector<int> chosen;
};

TEST(ChoiceDialog, FillsItsClientAndPassesChoicesAndBackOn) {
  HMODULE resources = testing_support::LoadUiResources();
  ASSERT_NE(resources, nullptr);
  RecordingChoiceDialog dialog(IDD_OUTSIDE, nullptr, resources);
  // Modeless, so control returns here and the test can send keys while the dialog is open.
  ASSERT_TRUE(dialog.CreateModeless());
  HWND list = dialog.List().Handle();
  ASSERT_NE(list, nullptr);
  RECT client, listRect;
  GetClientRect(dialog.Handle(), &client);
  GetClientRect(list, &listRect);
  // Client rectangles start at 0, 0, so equal right and bottom edges mean equal sizes.
  EXPECT_EQ(listRect.right, client.right);
  EXPECT_EQ(listRect.bottom, client.bottom);

  SendMessageW(list, WM_KEYDOWN, '2', 0);
  testing_support::PumpUntilIdle();
  EXPECT_EQ(dialog.chosen, std::vector<int>{1});

  // Back's release goes to the list as a Backspace, which cancels; its
  // press does nothing.
  SendMessageW(dialog.Handle(), WM_HOTKEY, 0, MAKELPARAM(0, VK_TBACK));
  testing_support::PumpUntilIdle();
  // Guards the check at the end: the dialog must have outlived the press for its closing to be the
  // work of the release.
  ASSERT_TRUE(IsWindow(dialog.Handle()));
  // The low word carries the modifiers and the high word the key; MOD_KEYUP is what tells a
  // release from a press.
  SendMessageW(dialog.Handle(), WM_HOTKEY, 0, MAKELPARAM(MOD_KEYUP, VK_TBACK));
  testing_support::PumpUntilIdle();
  EXPECT_FALSE(IsWindow(dialog.Handle())) << "the cancel ends the dialog";
}

}  // namespace
