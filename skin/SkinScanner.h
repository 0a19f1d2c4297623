// Turns the bytes of a skin file into tokens. Keeps its position, the line
// count and the string being collected; Reset starts it afresh on new input.
#pragma once

#include "skin/SkinSymbols.h"

#include <cstddef>

class SkinScanner {
 public:
  SkinScanner() { Reset(nullptr, 0); }

  void Reset(const char* bytes, size_t length);

  // The next token; its number or text is in Value(). Returns
  // kSkinEndOfInput at the end and at any character no rule accepts, and
  // keeps returning it from then on.
  int Scan();

  const SkinTokenValue& Value() const { return m_value; }
  // The current line, counted from 1.
  int Line() const { return m_line; }

 private:
  // Characters as the parser sees them: a carriage return directly before a
  // line feed is dropped, as reading a text file does. -1 past the end.
  int PeekAt(size_t ahead) const;
  void Advance(size_t count);

  int ScanNumber();
  int ScanIdent();
  int ScanString();
  void AppendToString(char c);
  // Reads a backslash escape (the backslash already consumed) into the string.
  void ScanEscape();
  int EndInput();

  const unsigned char* m_data;
  size_t m_length;
  size_t m_pos;
  int m_line;
  bool m_ended;
  size_t m_stringLength;
  SkinTokenValue m_value;
};
