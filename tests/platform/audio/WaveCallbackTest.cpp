// Every kind of notification target hears of a finished buffer.

#include <gtest/gtest.h>
#include <vocel/audio.h>

#include <atomic>

#include "WaveTestSupport.h"

namespace {

// Passed as the instance value of each output. The counter is atomic because the callback may run
// on a thread of the driver while the test reads it.
struct Heard {
  std::atomic<int> done{0};
  HANDLE event = nullptr;
};

// Open and close notices come here too; the message check keeps them out of the count.
void CALLBACK OnNotice(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  Heard* heard = reinterpret_cast<Heard*>(instance);
  if (message == MM_WOM_DONE) {
    ++heard->done;
    SetEvent(heard->event);
  }
}

// The test takes the window's notices straight from the message queue, so the window needs no
// handling of its own.
LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(WaveCallbacks, EventFunctionAndWindowTargetsAreTold) {
  device::SetAudioOutput("null");
  device::SetAudioClock("0");
  WAVEFORMATEX format = wavetest::Pcm(8000, 1, 16);
  Heard heard;
  // Auto-reset: each successful wait consumes the signal, so the wait loop below sleeps again
  // until the next notice.
  heard.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(heard.event, nullptr);

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = NoticeWindowProc;
  windowClass.lpszClassName = u"WaveNoticeTarget";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  HWND window = CreateWindowExW(0, u"WaveNoticeTarget", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);

  struct Target {
    DWORD kind;
    DWORD_PTR callback;
  } targets[] = {{CALLBACK_EVENT, reinterpret_cast<DWORD_PTR>(heard.event)},
                 {CALLBACK_FUNCTION, reinterpret_cast<DWORD_PTR>(OnNotice)},
                 {CALLBACK_WINDOW, reinterpret_cast<DWORD_PTR>(window)}};
  for (const Target& target : targets) {
    SCOPED_TRACE(target.kind);
    HWAVEOUT output = nullptr;
    ASSERT_EQ(
        waveOutOpen(&output, WAVE_MAPPER, &format, target.callback, reinterpret_cast<DWORD_PTR>(&heard), target.kind),
        MMSYSERR_NOERROR);
    // 320 bytes are 20 ms at 16000 bytes a second. The buffer lives for one round of the loop, so
    // it has to be back before the round ends.
    wavetest::Buffer buffer(320);
    ASSERT_EQ(waveOutPrepareHeader(output, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(output, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    if (target.kind == CALLBACK_WINDOW) {
      MSG msg;
      // Other messages, such as the open notice, are passed over until the finished buffer is
      // reported.
      do {
        ASSERT_TRUE(wavetest::NextMessage(&msg));
      } while (msg.message != MM_WOM_DONE);
      EXPECT_EQ(msg.hwnd, window);
      EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(output));
      EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&buffer.header));
    } else {
      // The event is also set by the open notice: wait until the buffer is back.
      while (!(buffer.header.dwFlags & WHDR_DONE))
        ASSERT_EQ(WaitForSingleObject(heard.event, 30000), WAIT_OBJECT_0);
    }
    // Closing succeeds only because the buffer has been returned by now.
    EXPECT_EQ(waveOutClose(output), MMSYSERR_NOERROR);
  }
  // All three outputs carry the same Heard, but OnNotice is the callback of just one of them; the
  // event and window targets leave the count alone.
  EXPECT_EQ(heard.done.load(), 1) << "the function was called once, for its own buffer";
  DestroyWindow(window);
  CloseHandle(heard.event);
}

}  // namespace
