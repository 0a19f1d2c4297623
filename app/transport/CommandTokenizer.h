// CommandTokenizer: splits a command line into tokens in a copy of its own.
// Blanks separate tokens; a double quote starts a text token that runs to
// the next double quote or the end; a token starting with '-' is an option,
// one of the digits 0-9 only a number, anything else text ("-5" is an
// option, "12a" text).
#pragma once

#include <windows.h>

// Command lines of this many characters or more are not interpreted.
constexpr int kMaxCommandLineTextChars = 260;

enum class CommandToken : int { None = 0, End = 1, Option = 2, Number = 3, Text = 4 };

class CommandTokenizer {
 public:
  CommandTokenizer();
  CommandTokenizer(const CommandTokenizer&) = delete;
  CommandTokenizer& operator=(const CommandTokenizer&) = delete;

  // Takes a copy of text, before the first token; FALSE (and nothing taken)
  // for a null text or one of kMaxCommandLineTextChars characters or more.
  BOOL Reset(const WCHAR* text);
  // Advances to the next token; TRUE when there is one, FALSE at the end.
  BOOL NextToken();
  CommandToken Type() const { return m_type; }
  // The current token's text; valid until the next Reset.
  const WCHAR* Token() const;

  // Each consumes the next token. ReadText copies it into out (outChars
  // with the terminator) when it is text that fits, else out is empty;
  // TRUE when it was copied.
  BOOL ReadText(WCHAR* out, int outChars);
  // The next token's value when it is a number (beyond 0xFFFFFFFF it stays
  // there), else 0.
  DWORD ReadNumber();

 private:
  // The copy with a second NUL behind it: the cursor may step behind the
  // last token's terminator.
  WCHAR m_buffer[kMaxCommandLineTextChars + 1];
  int m_cursor;  // start of the current token; -1 before the first
  int m_length;  // of the current token
  CommandToken m_type;
};
