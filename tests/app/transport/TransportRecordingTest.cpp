// One real recording through the transport controller: the program's own
// recorder and player over the file audio back ends, the engine's events
// handed to the controller on this thread as the main window does.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/settings/RecordingPath.h"
#include "app/settings/SettingsStore.h"
#include "app/transport/TransportController.h"
#include "audio/engine/AudioEngine.h"
#include "foundation/Allocator.h"
#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "vocel/audio.h"

namespace {

constexpr UINT kOpeningMessage = WM_APP + 1;       // the recorder's synchronous open
constexpr UINT kRecorderMessage = WM_APP + 100;    // + event code
constexpr UINT kPlayerMessage = WM_APP + 200;      // + event code
constexpr UINT kWaitMs = 30000;
constexpr UINT kPollMs = 20;

DWORD s_uiThread = 0;
HANDLE s_openingHandled = nullptr;

// The worker waits until the chain is built, as SendMessage would make it.
LRESULT OnRecorderEvent(Recorder*, UINT code, BOOL result, LPARAM, void*) {
  if (code == kRecorderEventOpen) {
    PostThreadMessageW(s_uiThread, kOpeningMessage, result, 0);
    WaitForSingleObject(s_openingHandled, kWaitMs);
  }
  PostThreadMessageW(s_uiThread, kRecorderMessage + code, result, 0);
  return 0;
}

int OnPlayerEvent(Player*, int code, int result, int argument, void*) {
  PostThreadMessageW(s_uiThread, kPlayerMessage + code, result, argument);
  return 0;
}

class TransportRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateAllocator());
    ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
    ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
    ASSERT_TRUE(TheSettings.Load(u"\\Software\\Tarvo\\TransportTest"));
    TheSettings.SetString(kSettingRecDir, u"\\Rec");
    TheSettings.SetDword(kSettingRecID, 2);  // the WAV preset
    TheSettings.SetDword(kSettingLiveMonitor, 0);
    device::SetAudioInput("sine:1000");
    device::SetAudioOutput("null");
    device::SetAudioClock("manual");
    // The main window's thread has its queue before any recording starts;
    // without one the worker's first post would be refused.
    MSG queueMaker;
    PeekMessageW(&queueMaker, nullptr, 0, 0, PM_NOREMOVE);
    s_uiThread = GetCurrentThreadId();
    s_openingHandled = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_engine.SetRecorderCallback(OnRecorderEvent, nullptr);
    m_engine.SetPlayerCallback(OnPlayerEvent, nullptr);
  }

  void TearDown() override {
    m_controller.CloseAll();
    CloseHandle(s_openingHandled);
  }

  // Hands events to the controller until the one awaited was handled (or
  // done() holds, checked every kPollMs); false after kWaitMs.
  bool HandleEventsUntil(UINT awaited, bool (*done)(AudioEngine*) = nullptr) {
    const UINT_PTR poll = SetTimer(nullptr, 0, kPollMs, nullptr);
    const DWORD start = GetTickCount();
    bool reached = false;
    MSG message;
    while (!reached && GetTickCount() - start < kWaitMs && GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == WM_TIMER && message.wParam == poll)
        reached = done && done(&m_engine);
      else
        reached = Handle(message) == awaited;
    }
    KillTimer(nullptr, poll);
    return reached;
  }

  UINT Handle(const MSG& message) {
    const BOOL ok = static_cast<BOOL>(message.wParam);
    switch (message.message) {
      case kOpeningMessage:
        m_controller.OnRecorderOpening(ok);
        SetEvent(s_openingHandled);
        break;
      case kRecorderMessage + kRecorderEventOpen:
        EXPECT_TRUE(m_controller.OnRecorderOpened(ok));
        break;
      case kRecorderMessage + kRecorderEventStart:
        m_controller.OnRecorderStarted(ok);
        break;
      case kRecorderMessage + kRecorderEventClose:
        m_controller.OnRecorderClosed(ok);
        break;
      case kPlayerMessage + kPlayerEventOpen:
        EXPECT_TRUE(ok) << "the recording decodes";
        EXPECT_TRUE(m_controller.OnPlayerOpened(ok));
        if (m_controller.GetPendingAction() == PendingAction::PlayOpen)
          m_controller.ClearPendingAction();
        break;
      case kPlayerMessage + kPlayerEventClose:
        m_controller.OnPlayerClosed(ok);
        break;
      default:
        DispatchMessageW(&message);  // the controller's own timers
        break;
    }
    return message.message;
  }

  AudioEngine m_engine;
  RecordingPath m_path;
  TransportController m_controller{&m_engine, &m_path};
};

// A recording whose encoder is not installed cannot open; Record then
// prepares it anew and tells the same cause again, rather than acting on
// the recorder that could not open.
TEST_F(TransportRecording, RecordAfterAFailedOpenTriesAgain) {
  TheSettings.SetDword(kSettingRecID, 0);  // "Speech (Long Time)": its encoder is not installed
  const RecordRequest prepare = {};
  ASSERT_TRUE(m_controller.StartRecording(prepare));
  ASSERT_TRUE(HandleEventsUntil(kRecorderMessage + kRecorderEventOpen));
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_CREATE_ENCODER));
  TheErrorStack->Clear();
  EXPECT_EQ(m_engine.GetMode(), kEngineIdle) << "the recorder that could not open is kept";
  ASSERT_TRUE(m_controller.ToggleRecordPause());
  ASSERT_TRUE(HandleEventsUntil(kRecorderMessage + kRecorderEventOpen));
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_CREATE_ENCODER));
  TheErrorStack->Clear();
}

TEST_F(TransportRecording, RecordsThreeSecondsStopsAndOpensTheFile) {
  RecordRequest request = {};
  request.start = 1;
  ASSERT_TRUE(m_controller.StartRecording(request));
  ASSERT_TRUE(HandleEventsUntil(kRecorderMessage + kRecorderEventStart));

  // The input captures only as the clock moves: 100 ms a look until three
  // seconds are recorded.
  ASSERT_TRUE(HandleEventsUntil(0, [](AudioEngine* engine) {
    if (engine->GetPosition() >= 3000)
      return true;
    device::AdvanceAudioClock(100);
    return false;
  }));
  std::u16string path = m_path.GetPath();
  ASSERT_TRUE(m_controller.Stop());
  ASSERT_TRUE(HandleEventsUntil(kPlayerMessage + kPlayerEventOpen));
  EXPECT_EQ(kEnginePlayerOpen, m_engine.GetMode());
  EXPECT_EQ(PendingAction::None, m_controller.GetPendingAction());
  EXPECT_EQ(path, std::u16string(m_path.GetPath()));

  const std::string bytes = testing_support::ReadHostFile(testing_support::HostPath(
      std::string(path.begin(), path.end())));
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ("RIFF", bytes.substr(0, 4));
  DWORD rate = 0;
  DWORD dataBytes = 0;
  std::memcpy(&rate, bytes.data() + 28, 4);
  std::memcpy(&dataBytes, bytes.data() + 40, 4);
  EXPECT_EQ(bytes.size() - 44, dataBytes);
  ASSERT_EQ(44100u, rate) << "22050 Hz 16-bit mono";
  const DWORD recordedMs = static_cast<DWORD>(1000ull * dataBytes / rate);
  EXPECT_GE(recordedMs, 3000u);
  EXPECT_LT(recordedMs, 4000u);
}

}  // namespace
