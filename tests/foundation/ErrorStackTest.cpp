/*
 * Drives the error stack through its public calls and checks it by two routes: the records it
 * keeps and the message boxes the test device records. Pushes add records, and Show turns them
 * into at most one box and then empties the stack. The recorded boxes and the hook that answers a
 * box belong to the process, so the fixture clears the boxes before a test and removes the hook
 * after it. The parameterised cases and the last test do not use the fixture's stack and do their
 * own clearing. Two tests add threads, one of them pushing while a box is still open.
 */
#include <gtest/gtest.h>
#include <vocel/testhooks.h>

#include "foundation/ErrorStack.h"
#include "foundation/ResourceStrings.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class ErrorStackTest : public testing::Test {
 protected:
  void SetUp() override { device::ClearMessageBoxes(); }
  // The hook holds a pointer to a local of the test that set it, so it must be gone before another
  // test shows a box.
  void TearDown() override { device::SetMessageBoxAnswer(nullptr, nullptr); }

  std::vector<device::MessageBoxRecord> Boxes() { return device::MessageBoxes(); }

  ErrorStack m_stack;
};

TEST_F(ErrorStackTest, NinthPushReplacesTheNewestAndKeepsTheSevenOldest) {
  // Entries are numbered from 1, oldest first, and there is room for eight. Codes 1 to 8 fill
  // entries 1 to 8, then 9 overwrites entry 8, so 8 is the code that is lost.
  for (DWORD code = 1; code <= 9; ++code)
    m_stack.PushCode(nullptr, 0, code);
  ASSERT_EQ(m_stack.Count(), 8);
  for (int number = 1; number <= 7; ++number)
    EXPECT_EQ(m_stack.Entry(number).code, DWORD(number));
  EXPECT_EQ(m_stack.Entry(8).code, 9u);
}

TEST_F(ErrorStackTest, LastCodeIsZeroWhenEmptyAndNoneForACodelessRecord) {
  EXPECT_EQ(m_stack.GetLastCode(), 0u);
  m_stack.PushCode(nullptr, 0, 37002);
  EXPECT_EQ(m_stack.GetLastCode(), 37002u);
  m_stack.Push(nullptr, 0);
  // The newest record alone decides the answer: the push without a code hides 37002, although that
  // record is still in the stack.
  EXPECT_EQ(m_stack.GetLastCode(), kNoErrorMessage);
  m_stack.Clear();
  EXPECT_EQ(m_stack.GetLastCode(), 0u);
}

TEST_F(ErrorStackTest, RecordsKeepFileLineAndCutTexts) {
  std::string longFile(400, 'f');
  std::u16string longText(400, u't');
  // Both strings have 400 characters and each is cut to 259. The cut applies to the formatted
  // text, so the " (5)" at its end is lost as well. The file name goes in as narrow characters and
  // is read back as UTF-16.
  m_stack.PushCodeText(longFile.c_str(), 42, 37002, u"%s (%d)", longText.c_str(), 5);
  m_stack.PushText("engine.cpp", 7, u"");
  ErrorEntry first = m_stack.Entry(1);
  EXPECT_EQ(std::u16string(first.file), std::u16string(259, u'f'));
  EXPECT_EQ(first.line, 42u);
  EXPECT_EQ(std::u16string(first.text), std::u16string(259, u't'));
  ErrorEntry second = m_stack.Entry(2);
  EXPECT_EQ(std::u16string(second.file), u"engine.cpp");
  EXPECT_EQ(second.code, kNoErrorMessage);
  EXPECT_EQ(second.text[0], 0);
}

struct ShowCase {
  const char* name;
  std::vector<DWORD> codes;  // pushed oldest first
  const char16_t* text;
};

// gtest finds this function by its name and uses it to print a row; without it a failure would
// show the raw bytes.
void PrintTo(const ShowCase& row, std::ostream* out) { *out << row.name; }

class ErrorStackShow : public testing::TestWithParam<ShowCase> {};

TEST_P(ErrorStackShow, ShowsTheNewestMessageOnceThenClears) {
  device::ClearMessageBoxes();
  ErrorStack stack;
  stack.SetTitle(u"Vocello", 401);
  // kNoErrorMessage in a row means a push without a code, so one list can mix both kinds of
  // record.
  for (DWORD code : GetParam().codes)
    code == kNoErrorMessage ? stack.Push(nullptr, 0) : stack.PushCode(nullptr, 0, code);
  HWND owner = reinterpret_cast<HWND>(0x42);
  stack.Show(owner);
  // The first call has emptied the stack, so this one must add no box; the size check below
  // depends on that.
  stack.Show(owner);
  std::vector<device::MessageBoxRecord> boxes = device::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, GetParam().text);
  // The version is split by hundreds, with two digits kept for the rest: 401 gives 4 and 01.
  EXPECT_EQ(boxes[0].caption, u"Vocello v4.01");
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].type, MB_ICONHAND);
  EXPECT_EQ(stack.Count(), 0);
}

// In the first row the newest record has no code, so Show goes back to 37002, which is newer than
// 37000. With no code in the whole stack the internal error is shown, and a code that has no
// string gives the unknown error.
INSTANTIATE_TEST_SUITE_P(
    ErrorStack, ErrorStackShow,
    testing::Values(
        ShowCase{"NewestWithoutIdOlderWithId", {37000, 37002, kNoErrorMessage}, u"Cannot create file!"},
        ShowCase{"OnlyCodeless", {kNoErrorMessage, kNoErrorMessage}, u"Internal error!"},
        ShowCase{"MissingString", {9}, u"Unknown error!"},
        ShowCase{"NewestIdWins", {37001, 37005}, u"Cannot encode data! Check free space."}),
    [](const testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

// The message names what failed: the detail of the shown record follows on a
// line of its own; a newer record without a message adds nothing.
TEST_F(ErrorStackTest, ShowsTheDetailOfTheShownMessageBelowIt) {
  // The middle record is the one shown: the newest has no code and is passed over, and 37000 is
  // newer than 37002. Neither "lower layer" nor the detail of 37002 may appear in the box.
  m_stack.PushCodeText(nullptr, 0, 37002, u"%s (%d)", u"\\My Documents\\a.wav", 5);
  m_stack.PushCodeText(nullptr, 0, 37000, u"%s", u"TAF encoder");
  m_stack.PushText(nullptr, 0, u"lower layer");
  m_stack.Show(nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"Cannot create encoder!\nTAF encoder");
}

TEST_F(ErrorStackTest, EmptyStackShowsNothing) {
  m_stack.Show(nullptr);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ErrorStackTest, TitleWithoutNameIsTheVersionAlone) {
  struct Row {
    const char16_t* title;
    int version;
    const char16_t* caption;
  } rows[] = {{nullptr, 401, u"v4.01"}, {u"", 401, u"v4.01"}, {u"Vocello", 401, u"Vocello v4.01"},
              {u"Rec", 120, u"Rec v1.20"}};
  for (const Row& row : rows) {
    device::ClearMessageBoxes();
    m_stack.SetTitle(row.title, row.version);
    // An empty stack shows no box, and each Show empties it, so every row needs a record of its
    // own before there is a caption to check.
    m_stack.Push(nullptr, 0);
    m_stack.Show(nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, row.caption);
  }
}

TEST_F(ErrorStackTest, PushesFromManyThreadsKeepWholeRecords) {
  constexpr int kThreads = 8;
  constexpr int kPushes = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      // Eight threads make 1600 pushes for eight places, so nearly all of them compete to
      // overwrite the newest record.
      for (int i = 0; i < kPushes; ++i)
        m_stack.PushCodeText("worker", t, 36000 + t, u"thread %d push %d", t, i);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  ASSERT_EQ(m_stack.Count(), 8);
  for (int number = 1; number <= 8; ++number) {
    ErrorEntry entry = m_stack.Entry(number);
    // Each record is one push's: its code, line and text agree.
    int thread = static_cast<int>(entry.line);
    EXPECT_EQ(entry.code, DWORD(36000 + thread));
    // One digit is enough for the thread number while kThreads stays below ten.
    std::u16string prefix = u"thread " + std::u16string(1, char16_t(u'0' + thread)) + u" push ";
    EXPECT_EQ(std::u16string(entry.text).substr(0, prefix.size()), prefix);
  }
}

// While the box is open, a push from another thread waits for the user: its
// record is not cleared by the Show that was open when it came.
struct PushDuringShow {
  ErrorStack* stack;
  std::mutex mutex;
  std::condition_variable pushed;
  // Guarded by mutex, and set only after the push has returned.
  bool done = false;
  // Must be joined before the struct goes out of scope, because destroying a joinable std::thread
  // ends the program.
  std::thread pusher;
};

// Runs as the answer to the box, so Show has not returned yet when the pusher starts.
int StartPushAndAnswer(const device::MessageBoxRecord&, void* context) {
  PushDuringShow* state = static_cast<PushDuringShow*>(context);
  state->pusher = std::thread([state] {
    state->stack->PushCode(nullptr, 0, 37004);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->done = true;
    state->pushed.notify_all();
  });
  // A push that does not wait for the box would be done well within this;
  // one that waits never is, and the box closes after it.
  std::unique_lock<std::mutex> lock(state->mutex);
  state->pushed.wait_for(lock, std::chrono::milliseconds(200), [state] { return state->done; });
  return IDOK;
}

TEST_F(ErrorStackTest, PushWhileTheBoxIsOpenWaitsAndSurvivesTheClear) {
  PushDuringShow state;
  state.stack = &m_stack;
  device::SetMessageBoxAnswer(StartPushAndAnswer, &state);
  m_stack.PushCode(nullptr, 0, 37002);
  m_stack.Show(nullptr);
  // The join must follow Show, since the push can finish only once the box has closed. It also
  // ensures that the new record is in place before it is counted.
  state.pusher.join();
  EXPECT_EQ(m_stack.Count(), 1);
  EXPECT_EQ(m_stack.GetLastCode(), 37004u);
}

TEST(TheErrorStack, IsOneProcessWideObject) {
  ASSERT_NE(TheErrorStack, nullptr);
  // The object outlives this test, so it is emptied before use and again afterwards to keep
  // records from passing between tests.
  TheErrorStack->Clear();
  TheErrorStack->PushCode(nullptr, 0, 13029);
  EXPECT_EQ(TheErrorStack->GetLastCode(), 13029u);
  TheErrorStack->Clear();
}

}  // namespace
