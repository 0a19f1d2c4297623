// The host's requests to end a program (SIGINT, SIGHUP, SIGTERM) reach the
// program's handler, which may take them over; a second request, or one no
// handler takes, ends the program by its signal. Each case runs in a child
// of its own, which the signals are sent to.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include <signal.h>
#include <unistd.h>

namespace {

std::atomic<int> s_event{-1};
std::atomic<bool> s_answer{true};

BOOL WINAPI NoteRequest(DWORD event) {
  s_event.store(static_cast<int>(event));
  return s_answer.load();
}

// Sends the signal to this process and waits for the handler to hear of it;
// the request's event, or -1 when none came in five seconds.
int RequestEnd(int signalNumber) {
  s_event.store(-1);
  kill(getpid(), signalNumber);
  for (int waited = 0; waited < 500 && s_event.load() < 0; ++waited)
    usleep(10000);
  return s_event.load();
}

// The child ends by itself with 100 + the event it heard of.
[[noreturn]] void TakeOverAndEnd(int signalNumber) {
  SetConsoleCtrlHandler(NoteRequest, TRUE);
  _exit(100 + RequestEnd(signalNumber));
}

// The child takes the first request over, then gets a second.
[[noreturn]] void RequestTwice(int signalNumber) {
  SetConsoleCtrlHandler(NoteRequest, TRUE);
  RequestEnd(signalNumber);
  RequestEnd(signalNumber);
  _exit(3);
}

// The handler answers FALSE: the request is not taken over.
[[noreturn]] void Decline(int signalNumber) {
  s_answer.store(false);
  SetConsoleCtrlHandler(NoteRequest, TRUE);
  RequestEnd(signalNumber);
  _exit(3);
}

struct RequestCase {
  const char* name;
  int signalNumber;
  int event;
};

class EndRequestDeathTest : public testing::TestWithParam<RequestCase> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(EndRequestDeathTest, HandlerTakesTheFirstRequestOverAndASecondEndsTheProgram) {
  const RequestCase request = GetParam();
  EXPECT_EXIT(TakeOverAndEnd(request.signalNumber), testing::ExitedWithCode(100 + request.event), "");
  EXPECT_EXIT(RequestTwice(request.signalNumber), testing::KilledBySignal(request.signalNumber), "");
  EXPECT_EXIT(Decline(request.signalNumber), testing::KilledBySignal(request.signalNumber), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndRequestDeathTest,
                         testing::Values(RequestCase{"Interrupt", SIGINT, CTRL_C_EVENT},
                                         RequestCase{"HangUp", SIGHUP, CTRL_CLOSE_EVENT},
                                         RequestCase{"Terminate", SIGTERM, CTRL_SHUTDOWN_EVENT}),
                         [](const testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

}  // namespace
