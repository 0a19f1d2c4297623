// Fuzz target of the command line: any text (as UTF-16 units) is split into
// tokens that lie inside it and have the kind their characters say, and is
// carried out against a target that checks every request it gets: texts
// terminated and shorter than a command line, lengths within a day, modes
// the controller knows, and formats only when complete and consistent.
#include "app/transport/CommandLine.h"
#include "app/transport/CommandTarget.h"
#include "app/settings/QualityPreset.h"
#include "app/transport/TransportController.h"
#include "scheduler/ScheduledTask.h"

#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition) {
  if (!condition)
    abort();
}

void CheckText(const WCHAR* text) {
  if (text)
    Check(wcsnlen(text, kMaxCommandLineTextChars) < static_cast<size_t>(kMaxCommandLineTextChars));
}

class CheckingTarget : public CommandTarget {
 public:
  void Record(const RecordRequest& request) override {
    CheckText(request.callerName);
    CheckText(request.file);
    CheckText(request.folder);
    Check(request.beepMode <= kBeepAlways);
    Check(request.maxSeconds <= kMaxCommandRecordSeconds || request.maxSeconds == kEventSeconds);
    if (request.format) {
      const QualityPreset& preset = *request.format;
      const WAVEFORMATEX& format = preset.format.format;
      Check(preset.encoderName[0] != 0 && wcsnlen(preset.encoderName, kEncoderNameChars) < kEncoderNameChars);
      Check(format.wFormatTag == 1 && format.cbSize == 18);
      Check(format.nSamplesPerSec && format.wBitsPerSample && format.nChannels);
      Check(format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8);
      Check(format.nAvgBytesPerSec == static_cast<unsigned long long>(format.nBlockAlign) * format.nSamplesPerSec);
    }
  }
  void StartPlaying(const PlayRequest& request) override {
    CheckText(request.path);
    Check(request.autoNextMode <= kAutoNextOn && request.positionMs == 0);
  }
  void ToggleRecordPause() override {}
  void Stop() override {}
  void Exit() override {}
  // "event" names a task without an action: nothing runs, the task goes.
  BOOL GetScheduledTask(const WCHAR* name, ScheduledTask** task) override {
    *task = nullptr;
    if (wcscmp(name, u"event") != 0)
      return FALSE;
    *task = new ScheduledTask(kEventSeconds);
    return TRUE;
  }
  BOOL CallsStayInBackground() override { return TRUE; }
  void Refuse(UINT) override {}

  static constexpr DWORD kEventSeconds = 7 * 24 * 3600;
};

void CheckTokens(const WCHAR* text) {
  CommandTokenizer tokens;
  if (!tokens.Reset(text))
    return;
  int count = 0;
  while (tokens.NextToken()) {
    Check(++count <= kMaxCommandLineTextChars);
    const WCHAR* token = tokens.Token();
    const size_t length = wcslen(token);
    Check(length < static_cast<size_t>(kMaxCommandLineTextChars));
    if (tokens.Type() == CommandToken::Option) {
      Check(token[0] == u'-');
    } else if (tokens.Type() == CommandToken::Number) {
      Check(length > 0);
      for (size_t i = 0; i < length; ++i)
        Check(token[i] >= u'0' && token[i] <= u'9');
    } else {
      Check(tokens.Type() == CommandToken::Text);
    }
  }
  Check(tokens.Type() == CommandToken::End && !tokens.NextToken());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const size_t units = size / 2;
  WCHAR* text = new WCHAR[units + 1];
  std::memcpy(text, data, units * 2);
  text[units] = 0;
  CheckTokens(text);
  CheckingTarget target;
  CommandLine commandLine(&target);
  commandLine.Execute(text);
  delete[] text;
  return 0;
}
