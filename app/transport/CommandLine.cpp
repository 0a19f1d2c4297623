/*
 * Turns one command text into at most one action on the borrowed target. Execute tries the text as
 * an existing path, then as the name of a scheduled event, and only then as tokens that must begin
 * with an option from kOptions. The option's handler reads what follows from the shared tokenizer,
 * fills a request on its own stack and hands it over once, so the pointers in a request hold just
 * for that call. Execute clears m_stayInBackground and the handlers may set it, so the flag
 * describes the last command executed.
 */
#include "app/transport/CommandLine.h"

#include "app/transport/CommandTarget.h"
#include "app/settings/QualityPreset.h"
#include "app/transport/TransportController.h"
#include "resources/resource.h"
#include "scheduler/PlayEventAction.h"
#include "scheduler/RecordEventAction.h"
#include "scheduler/ScheduledTask.h"

#include <cstring>
#include <cwchar>

namespace {

// The options, compared with regard to case.
const WCHAR kCallPrepare[] = u"-callprepare";
const WCHAR kCallStart[] = u"-callstart";
const WCHAR kCallStop[] = u"-callstop";
const WCHAR kRecord[] = u"-rec";
const WCHAR kPlay[] = u"-play";
const WCHAR kStop[] = u"-stop";
const WCHAR kExit[] = u"-exit";
// Sub-options.
const WCHAR kFile[] = u"-f";
const WCHAR kFolder[] = u"-d";
const WCHAR kOverwrite[] = u"-o";
const WCHAR kBackground[] = u"-b";
const WCHAR kBeep[] = u"-beep";
const WCHAR kMaxLength[] = u"-m";
const WCHAR kNext[] = u"-next";
const WCHAR kFormat[] = u"-fmt";

constexpr WORD kPcmFormatTag = 1;
constexpr DWORD kMaxQuality = 256;  // stored less one in a byte

bool Is(const WCHAR* token, const WCHAR* name) { return wcscmp(token, name) == 0; }

// -beep n and -next n: 0 switches off, any other number on.
BYTE BeepModeOf(DWORD n) { return n == 0 ? kBeepNever : kBeepAlways; }
BYTE AutoNextModeOf(DWORD n) { return n == 0 ? kAutoNextOff : kAutoNextOn; }

}  // namespace

// RunOption compares the whole token with each name, so "-record" does not match "-rec". When a
// handler starts, its option is already consumed and m_tokens stands ready to deliver the first
// argument.
const CommandLine::OptionRow CommandLine::kOptions[] = {
    {kCallPrepare, &CommandLine::CallPrepare}, {kCallStart, &CommandLine::CallStart},
    {kCallStop, &CommandLine::CallStop},       {kRecord, &CommandLine::RecordCommand},
    {kPlay, &CommandLine::PlayCommand},        {kStop, &CommandLine::StopCommand},
    {kExit, &CommandLine::ExitCommand},
};

CommandLine::CommandLine(CommandTarget* target) : m_target(target), m_stayInBackground(0) {}

void CommandLine::Execute(const WCHAR* text) {
  if (!text)
    return;
  // Cleared before the first check that can reject a text, so a refused command does not leave the
  // previous command's answer behind.
  m_stayInBackground = 0;
  // The tokenizer has the same limit, but the path and event look-ups below see the text before it
  // does. The longest text accepted has 259 characters.
  if (wcsnlen(text, kMaxCommandLineTextChars) >= static_cast<size_t>(kMaxCommandLineTextChars))
    return;
  // The raw text is tested as a whole, so a path with blanks needs no quotes here. Only existence
  // is asked, so a folder passes too.
  if (text[0] && GetFileAttributesW(text) != INVALID_FILE_ATTRIBUTES) {
    const PlayRequest request = {text, 1, 0, kAutoNextFromSettings};
    m_target->StartPlaying(request);
    return;
  }
  // Event names come before options: an event named "-stop" would run in place of the option.
  if (RunScheduledEvent(text))
    return;
  if (!m_tokens.Reset(text) || !m_tokens.NextToken() || m_tokens.Type() != CommandToken::Option)
    return;
  RunOption(m_tokens.Token());
}

void CommandLine::RunOption(const WCHAR* option) {
  for (const OptionRow& row : kOptions) {
    if (Is(option, row.name)) {
      (this->*row.run)();
      return;
    }
  }
}

// TRUE means that the event exists, not that something was started: a task without an action, or
// with one of another type, does nothing but still keeps Execute from reading its name as an
// option.
BOOL CommandLine::RunScheduledEvent(const WCHAR* name) {
  ScheduledTask* task = nullptr;
  if (!m_target->GetScheduledTask(name, &task) || !task)
    return FALSE;
  EventAction* action = task->action;
  // The type id is what makes the downcast valid, so it has to be checked before each static_cast.
  if (action && action->TypeId() == kRecordEventTypeId) {
    const RecordEventAction* record = static_cast<const RecordEventAction*>(action);
    RecordRequest request = {};
    request.start = 1;
    request.maxSeconds = task->lengthSeconds;
    request.exitAfter = record->ExitsProgram() ? 1 : 0;
    request.exitAndPowerOff = record->PowersOff() ? 1 : 0;
    m_target->Record(request);
  } else if (action && action->TypeId() == kPlayEventTypeId) {
    const PlayRequest request = {static_cast<const PlayEventAction*>(action)->GetFilePath(), 1, 0,
                                 kAutoNextFromSettings};
    m_target->StartPlaying(request);
  }
  // The action, and the file path taken from it, are reached through the task, so the reference is
  // given back only after the target has returned.
  task->Release();
  return TRUE;
}

// The returned text lies in the tokenizer's buffer. An argument is read with ReadText or
// ReadNumber before the next call here, otherwise it would be skipped as a stray token.
const WCHAR* CommandLine::NextSubOption() {
  while (m_tokens.NextToken()) {
    if (m_tokens.Type() == CommandToken::Option)
      return m_tokens.Token();
  }
  return nullptr;
}

// The call commands take this flag from the user's setting, while -rec, -play and -stop set it
// with -b.
void CommandLine::TakeCallBackground() {
  m_stayInBackground = m_target->CallsStayInBackground() ? 1 : 0;
}

// request.start stays 0, so this only prepares the recording; -callstart later starts it through
// ToggleRecordPause. A caller made of digits alone is a number token and leaves callerName null
// unless it is quoted.
void CommandLine::CallPrepare() {
  TakeCallBackground();
  WCHAR caller[kMaxCommandLineTextChars];
  RecordRequest request = {};
  request.isCall = 1;
  if (m_tokens.ReadText(caller, kMaxCommandLineTextChars))
    request.callerName = caller;
  m_target->Record(request);
}

void CommandLine::CallStart() {
  TakeCallBackground();
  m_target->ToggleRecordPause();
}

void CommandLine::CallStop() {
  TakeCallBackground();
  m_target->Stop();
}

// Sub-options may come in any order, and a repeated one replaces the earlier value. The request is
// sent only after the whole line has been read, so a refused length starts nothing.
void CommandLine::RecordCommand() {
  // Both buffers are as large as the longest accepted command text, so no token can be too long
  // for them.
  WCHAR file[kMaxCommandLineTextChars] = {};
  WCHAR folder[kMaxCommandLineTextChars] = {};
  // Left unset here because ParseFormat zeroes it first; its address goes into the request only
  // when parsing succeeded.
  QualityPreset format;
  BOOL formatGiven = FALSE;
  RecordRequest request = {};
  request.start = 1;
  DWORD maxSeconds = 0;
  while (const WCHAR* token = NextSubOption()) {
    if (Is(token, kFile))
      m_tokens.ReadText(file, kMaxCommandLineTextChars);
    else if (Is(token, kFolder))
      m_tokens.ReadText(folder, kMaxCommandLineTextChars);
    else if (Is(token, kOverwrite))
      request.overwrite = 1;
    else if (Is(token, kBackground))
      m_stayInBackground = 1;
    else if (Is(token, kBeep))
      request.beepMode = BeepModeOf(m_tokens.ReadNumber());
    else if (Is(token, kMaxLength))
      maxSeconds = m_tokens.ReadNumber();
    else if (Is(token, kFormat))
      formatGiven = ParseFormat(&m_tokens, &format);
  }
  // 86400 passes and 86401 is refused. ReadNumber stops at 0xFFFFFFFF instead of wrapping, so
  // 4294967297 is refused too and does not turn into 1.
  if (maxSeconds > kMaxCommandRecordSeconds) {
    // Recording without the limit asked for could fill the storage.
    m_target->Refuse(IDS_ERR_COMMAND_MAX_LENGTH);
    return;
  }
  request.maxSeconds = maxSeconds;
  request.file = file[0] ? file : nullptr;
  request.folder = folder[0] ? folder : nullptr;
  request.format = formatGiven ? &format : nullptr;
  m_target->Record(request);
}

void CommandLine::PlayCommand() {
  WCHAR file[kMaxCommandLineTextChars] = {};
  PlayRequest request = {nullptr, 1, 0, kAutoNextFromSettings};
  while (const WCHAR* token = NextSubOption()) {
    if (Is(token, kFile))
      m_tokens.ReadText(file, kMaxCommandLineTextChars);
    else if (Is(token, kBackground))
      m_stayInBackground = 1;
    else if (Is(token, kNext))
      request.autoNextMode = AutoNextModeOf(m_tokens.ReadNumber());
  }
  request.path = file[0] ? file : nullptr;
  m_target->StartPlaying(request);
}

void CommandLine::StopCommand() {
  while (const WCHAR* token = NextSubOption()) {
    if (Is(token, kBackground))
      m_stayInBackground = 1;
  }
  m_target->Stop();
}

void CommandLine::ExitCommand() { m_target->Exit(); }

BOOL CommandLine::ParseFormat(CommandTokenizer* tokens, QualityPreset* preset) {
  std::memset(preset, 0, sizeof *preset);
  // A quoted empty token is read successfully as text, so the name needs its own check for being
  // empty.
  if (!tokens->ReadText(preset->encoderName, kEncoderNameChars) || !preset->encoderName[0])
    return FALSE;
  DWORD values[4] = {};  // quality, rate, bits, channels
  for (DWORD& value : values) {
    value = tokens->ReadNumber();
    // ReadNumber returns 0 both for a written 0 and for a token that is no number; only the type
    // tells them apart.
    if (tokens->Type() != CommandToken::Number)
      return FALSE;
  }
  const DWORD quality = values[0];
  const DWORD rate = values[1];
  const DWORD bits = values[2];
  const DWORD channels = values[3];
  if (quality == 0 || quality > kMaxQuality || rate == 0 || bits == 0 || bits > 0xFFFF || channels == 0 ||
      channels > 0xFFFF)
    return FALSE;
  // Calculated in 64 bits so that neither product wraps before it is checked against its field. 2
  // channels of 16 bits give 2 * 16 / 8 = 4 bytes a block, and at a rate of 44100 that makes
  // 176400 bytes per second.
  const unsigned long long blockAlign = static_cast<unsigned long long>(channels) * bits / 8;
  const unsigned long long bytesPerSecond = blockAlign * rate;
  if (blockAlign > 0xFFFF || bytesPerSecond > 0xFFFFFFFFull)
    return FALSE;
  WAVEFORMATEX& format = preset->format.format;
  format.wFormatTag = kPcmFormatTag;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = static_cast<WORD>(bits);
  format.nBlockAlign = static_cast<WORD>(blockAlign);
  format.nAvgBytesPerSec = static_cast<DWORD>(bytesPerSecond);
  format.cbSize = kFormatBlockCbSize;
  preset->format.quality = static_cast<BYTE>(quality - 1);
  return TRUE;
}
