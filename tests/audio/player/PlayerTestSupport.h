// Shared pieces of the playback tests: WAV sources whose frames tell their
// own index, the WAV file the output back end writes, and a log of the
// player's callbacks that tests wait on.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "audio/player/Player.h"
#include "support/WavFile.h"

namespace playertest {

inline WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

// PCM of frames frames. For 16-bit stereo the left sample is the frame's
// index (low 16 bits) and the right one its high bits, so any frame of the
// output names the source frame it came from; other formats get a pattern.
inline std::vector<BYTE> IndexedPcm(const WAVEFORMATEX& format, DWORD frames) {
  std::vector<BYTE> pcm(static_cast<size_t>(frames) * format.nBlockAlign);
  if (format.wBitsPerSample == 16 && format.nChannels == 2) {
    for (DWORD frame = 0; frame < frames; ++frame) {
      const uint16_t samples[2] = {static_cast<uint16_t>(frame), static_cast<uint16_t>(frame >> 16)};
      memcpy(&pcm[static_cast<size_t>(frame) * 4], samples, 4);
    }
  } else {
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<BYTE>((i * 37 + i / 997) & 0xFF);
  }
  return pcm;
}

// WAV files of the tests, shared with the program's.
using testing_support::WavData;
using testing_support::WavFile;

// The source frame index of each 16-bit stereo output frame.
inline std::vector<DWORD> FrameIndexes(const std::vector<BYTE>& pcm) {
  std::vector<DWORD> indexes(pcm.size() / 4);
  for (size_t i = 0; i < indexes.size(); ++i) {
    uint16_t samples[2];
    memcpy(samples, &pcm[i * 4], 4);
    indexes[i] = samples[0] | (static_cast<DWORD>(samples[1]) << 16);
  }
  return indexes;
}

struct Report {
  int code;
  int result;
  int arg;
  DWORD threadId;
};

// Collects the callbacks; tests wait for the n-th report of a code.
class ReportLog {
 public:
  ReportLog() { m_changed = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~ReportLog() { CloseHandle(m_changed); }

  static int Callback(Player*, int code, int result, int arg, void* user) {
    static_cast<ReportLog*>(user)->Add({code, result, arg, GetCurrentThreadId()});
    return 1;
  }

  void Add(const Report& report) {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_reports.push_back(report);
    }
    SetEvent(m_changed);
  }

  // The count-th report (from 1) with this code; false after a long safety
  // limit (a hang fails the test instead of timing it out).
  bool WaitFor(int code, int count, Report* out = nullptr) {
    const DWORD start = GetTickCount();
    for (;;) {
      ResetEvent(m_changed);
      {
        std::lock_guard<std::mutex> guard(m_mutex);
        int seen = 0;
        for (const Report& report : m_reports) {
          if (report.code == code && ++seen == count) {
            if (out != nullptr) *out = report;
            return true;
          }
        }
      }
      const DWORD elapsed = GetTickCount() - start;
      if (elapsed >= 30000) return false;
      WaitForSingleObject(m_changed, 30000 - elapsed);
    }
  }

  bool Has(int code, int count) {
    std::lock_guard<std::mutex> guard(m_mutex);
    int seen = 0;
    for (const Report& report : m_reports)
      if (report.code == code && ++seen == count) return true;
    return false;
  }

  // Waits up to ms for any new report.
  void WaitForChange(DWORD ms) {
    WaitForSingleObject(m_changed, ms);
    ResetEvent(m_changed);
  }

  std::vector<Report> All() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_reports;
  }

  std::string Codes() {
    std::string text;
    for (const Report& report : All()) text += std::to_string(report.code) + ":" + std::to_string(report.result) + " ";
    return text;
  }

 private:
  std::mutex m_mutex;
  std::vector<Report> m_reports;
  HANDLE m_changed;
};

}  // namespace playertest
