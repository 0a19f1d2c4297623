// CommandLine: carries out the text the program is started with, or that a
// later start hands over: a path to play, the name of a scheduled event, or
// one of the options -callprepare, -callstart, -callstop, -rec, -play,
// -stop and -exit with their sub-options. Unknown options and malformed
// arguments are ignored; an argument that is missing or of the wrong kind
// counts as not given. UI thread only.
#pragma once

#include <windows.h>

#include "app/transport/CommandTokenizer.h"

class CommandTarget;
struct QualityPreset;

// The longest recording a command line may ask for: one day.
constexpr DWORD kMaxCommandRecordSeconds = 24 * 60 * 60;

class CommandLine {
 public:
  // target is borrowed for the interpreter's life.
  explicit CommandLine(CommandTarget* target);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  void Execute(const WCHAR* text);
  // Whether the last command asked to leave the window where it is.
  BOOL StaysInBackground() const { return m_stayInBackground; }
  // Runs the scheduled event of that name (names compare without case);
  // FALSE when there is none.
  BOOL RunScheduledEvent(const WCHAR* name);

  // Reads the five tokens of -fmt (encoder, quality from 1, rate, bits,
  // channels) into a zeroed preset, stopping at the first of the wrong
  // kind. TRUE when the preset is complete and every value fits its field;
  // its format block is then completed as PCM.
  static BOOL ParseFormat(CommandTokenizer* tokens, QualityPreset* preset);

 private:
  void RunOption(const WCHAR* option);
  void CallPrepare();
  void CallStart();
  void CallStop();
  void RecordCommand();
  void PlayCommand();
  void StopCommand();
  void ExitCommand();
  void TakeCallBackground();
  // The next option behind the command (other tokens are skipped); null at
  // the end.
  const WCHAR* NextSubOption();

  struct OptionRow {
    const WCHAR* name;
    void (CommandLine::*run)();
  };
  static const OptionRow kOptions[];

  CommandTarget* m_target;
  CommandTokenizer m_tokens;
  BYTE m_stayInBackground;
};
