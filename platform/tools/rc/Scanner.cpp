/*
 * Turns script text into a flat token list in one forward pass. Scan drives a Cursor that holds
 * the position, the line number and a line-start flag. SkipSpace runs before each token, then the
 * first character picks the branch; strings and numbers go to helpers that fill in the token they
 * are handed. The token's line is set before those helpers run, because their error messages use
 * it. A failure stops the scan at once with a message, while a normal end appends one End token.
 */
#include "Scanner.h"

#include <cstring>

namespace rc {

namespace {

// Holds a reference to the text, not a copy, so the string must outlive the cursor.
class Cursor {
 public:
  explicit Cursor(const std::string& text) : m_text(text) {}

  bool AtEnd() const { return m_at >= m_text.size(); }
  char Peek(size_t ahead = 0) const {
    return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : '\0';
  }
  // Does no bounds check: call it only once AtEnd or Peek has shown a character is there. The line
  // count advances only here, so skipped text has to pass through it too.
  char Take() {
    char c = m_text[m_at++];
    if (c == '\n')
      ++m_line;
    return c;
  }
  int Line() const { return m_line; }
  bool AtLineStart() const { return m_lineStart; }
  void SetLineStart(bool value) { m_lineStart = value; }

 private:
  const std::string& m_text;
  size_t m_at = 0;
  int m_line = 1;
  // Blanks and comments leave this set, so an indented '#' still starts a directive.
  bool m_lineStart = true;
};

bool IsIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The dot lets an unquoted file name such as app.ico scan as one identifier.
bool IsIdentifierChar(char c) {
  return IsIdentifierStart(c) || (c >= '0' && c <= '9') || c == '.';
}

// Skips blanks and comments; reports whether a line end was passed.
bool SkipSpace(Cursor& cursor, std::string* error) {
  while (!cursor.AtEnd()) {
    char c = cursor.Peek();
    if (c == '\n') {
      cursor.Take();
      cursor.SetLineStart(true);
    } else if (c == ' ' || c == '\t' || c == '\r') {
      cursor.Take();
    } else if (c == '/' && cursor.Peek(1) == '/') {
      // Stops before the line feed, so the next round takes it and sets the line-start flag.
      while (!cursor.AtEnd() && cursor.Peek() != '\n')
        cursor.Take();
    } else if (c == '/' && cursor.Peek(1) == '*') {
      // Kept for the message: when the end of the text is found, the cursor may be many lines
      // further on.
      int line = cursor.Line();
      cursor.Take();
      cursor.Take();
      while (!cursor.AtEnd() && !(cursor.Peek() == '*' && cursor.Peek(1) == '/'))
        cursor.Take();
      if (cursor.AtEnd()) {
        *error = "line " + std::to_string(line) + ": unterminated comment";
        return false;
      }
      cursor.Take();
      cursor.Take();
    } else {
      break;
    }
  }
  return true;
}

// Decodes one UTF-8 sequence (already started by lead) into UTF-16.
bool AppendUtf8(Cursor& cursor, unsigned char lead, std::u16string& out) {
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead >= 0xF8)
    return false;
  // Keeps the lead's payload bits: 5, 4 or 3 of them for 1, 2 or 3 following bytes. For C3 A9 that
  // is 3, and the loop makes 3 * 64 + 0x29 = 0xE9.
  char32_t code = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    unsigned char next = static_cast<unsigned char>(cursor.Peek());
    // Tested before Take, so at the end of the text the '\0' from Peek fails here and nothing is
    // read past it.
    if ((next & 0xC0) != 0x80)
      return false;
    cursor.Take();
    code = (code << 6) | (next & 0x3F);
  }
  static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // Rejects codes written in more bytes than they need (C0 80 gives 0, below 0x80), codes beyond
  // Unicode and encoded surrogates.
  if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return false;
  if (code >= 0x10000) {
    // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and so into the pair D83D DE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<char16_t>(code);
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// A string literal; "" inside stands for one quote, as resource scripts have it.
bool ScanString(Cursor& cursor, Token& token, std::string* error) {
  auto fail = [&](const char* message) {
    *error = "line " + std::to_string(token.line) + ": " + message;
    return false;
  };
  cursor.Take();  // opening quote
  for (;;) {
    if (cursor.AtEnd() || cursor.Peek() == '\n')
      return fail("unterminated string");
    unsigned char c = static_cast<unsigned char>(cursor.Take());
    if (c == kQuote) {
      if (cursor.Peek() != kQuote)
        return true;
      cursor.Take();
      token.wide += u'"';
    } else if (c == kEscape) {
      char e = cursor.AtEnd() ? '\0' : cursor.Take();
      switch (e) {
        case 'n': token.wide += u'\n'; break;
        case 'r': token.wide += u'\r'; break;
        case 't': token.wide += u'\t'; break;
        case 'a': token.wide += u'\a'; break;
        // Takes just the one digit: "\012" gives a NUL followed by the characters 1 and 2.
        case '0': token.wide += u'\0'; break;
        case '\\': token.wide += u'\\'; break;
        case '"': token.wide += u'"'; break;
        case 'x': {
          uint32_t value = 0;
          int digits = 0;
          // Stops after four digits, one UTF-16 unit: "\x00e9f" is 0xE9 followed by f.
          for (; digits < 4 && HexValue(cursor.Peek()) >= 0; ++digits)
            value = value * 16 + HexValue(cursor.Take());
          if (digits == 0)
            return fail("\\x needs hex digits");
          token.wide += static_cast<char16_t>(value);
          break;
        }
        default:
          return fail("unknown escape in string");
      }
    } else if (c < 0x80) {
      token.wide += static_cast<char16_t>(c);
    } else if (!AppendUtf8(cursor, c, token.wide)) {
      return fail("string is not valid UTF-8");
    }
  }
}

bool ScanNumber(Cursor& cursor, Token& token, std::string* error) {
  uint64_t value = 0;
  bool any = false;
  if (cursor.Peek() == '0' && (cursor.Peek(1) == 'x' || cursor.Peek(1) == 'X')) {
    cursor.Take();
    cursor.Take();
    for (; HexValue(cursor.Peek()) >= 0; any = true)
      value = value * 16 + HexValue(cursor.Take());
  } else {
    for (; cursor.Peek() >= '0' && cursor.Peek() <= '9'; any = true)
      value = value * 10 + (cursor.Take() - '0');
  }
  while (cursor.Peek() == 'L' || cursor.Peek() == 'l' || cursor.Peek() == 'U' ||
         cursor.Peek() == 'u') {
    char suffix = cursor.Take();
    if (suffix == 'L' || suffix == 'l')
      token.longNumber = true;
  }
  // Having no digits catches a bare "0x"; the last test refuses "12ab" instead of splitting it
  // into a number and an identifier.
  if (!any || value > 0xFFFFFFFFull || IsIdentifierChar(cursor.Peek())) {
    *error = "line " + std::to_string(token.line) + ": bad number";
    return false;
  }
  token.number = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

// Appends to tokens without clearing it; after a failure the tokens scanned so far are still
// there.
bool Scan(const std::string& text, std::vector<Token>* tokens, std::string* error) {
  Cursor cursor(text);
  for (;;) {
    if (!SkipSpace(cursor, error))
      return false;
    Token token;
    token.line = cursor.Line();
    if (cursor.AtEnd()) {
      tokens->push_back(token);
      return true;
    }
    char c = cursor.Peek();
    // Read before it is cleared: any token, directives included, ends the line start until
    // SkipSpace passes the next line feed.
    bool lineStart = cursor.AtLineStart();
    cursor.SetLineStart(false);
    if (c == kDirective && lineStart) {
      token.kind = TokenKind::Directive;
      while (!cursor.AtEnd() && cursor.Peek() != '\n') {
        if (cursor.Peek() == kEscape && cursor.Peek(1) == '\n') {  // continued line
          cursor.Take();
          cursor.Take();
          token.text += ' ';
          continue;
        }
        token.text += cursor.Take();
      }
    } else if (c == 'L' && cursor.Peek(1) == kQuote) {
      cursor.Take();
      token.kind = TokenKind::String;
      token.wideLiteral = true;
      if (!ScanString(cursor, token, error))
        return false;
    } else if (c == kQuote) {
      token.kind = TokenKind::String;
      if (!ScanString(cursor, token, error))
        return false;
    } else if (c >= '0' && c <= '9') {
      token.kind = TokenKind::Number;
      if (!ScanNumber(cursor, token, error))
        return false;
    } else if (IsIdentifierStart(c)) {
      token.kind = TokenKind::Identifier;
      while (IsIdentifierChar(cursor.Peek()))
        token.text += cursor.Take();
    } else if (c != '\0' && std::strchr(kPunctuation, c)) {
      token.kind = TokenKind::Punct;
      token.text = std::string(1, cursor.Take());
    } else {
      *error = "line " + std::to_string(token.line) + ": unexpected character '" +
               std::string(1, c) + "'";
      return false;
    }
    tokens->push_back(token);
  }
}

}  // namespace rc
