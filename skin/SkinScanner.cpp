/*
 * Cuts a byte buffer into tokens on demand: Scan skips blanks and line feeds, picks a rule from
 * the next character and leaves a number or text in the value slot. Reading goes through PeekAt
 * and Advance, which must agree on how a carriage return and line feed pair counts. The buffer is
 * not copied, so it has to outlive the scan, and the value slot is reused, so the caller copies
 * text before the next call. Once the input has ended, only Reset starts it again.
 */
#include "skin/SkinScanner.h"

#include <cstdint>
#include <cstring>

namespace {

// Character classes of the initial state, one table lookup per byte.
enum : unsigned char {
  kOther = 0,
  kBlank = 1,
  kDigit = 2,
  kLower = 4,
  kHexLetter = 8,
};

struct CharClassTable {
  unsigned char classes[256];
  CharClassTable() : classes() {
    classes[static_cast<unsigned char>(' ')] = kBlank;
    classes[static_cast<unsigned char>('\t')] = kBlank;
    for (int c = '0'; c <= '9'; ++c)
      classes[c] = kDigit;
    for (int c = 'a'; c <= 'z'; ++c)
      classes[c] = kLower;
    // The bit is added to kLower rather than replacing it, so a to f (4 + 8 = 12) serve both
    // identifiers and hexadecimal digits. Uppercase A to F get the hexadecimal bit alone and
    // cannot be part of an identifier.
    for (int c = 'a'; c <= 'f'; ++c)
      classes[c] |= kHexLetter;
    for (int c = 'A'; c <= 'F'; ++c)
      classes[c] = kHexLetter;
  }
};

const CharClassTable kClasses;

// The sign test comes first because PeekAt gives -1 past the end, which must not index the table.
bool Is(int c, unsigned char cls) { return c >= 0 && (kClasses.classes[c] & cls) != 0; }
bool IsDigit(int c) { return Is(c, kDigit); }
bool IsHexDigit(int c) { return Is(c, kDigit | kHexLetter); }
bool IsIdentChar(int c) { return Is(c, kLower | kDigit); }
bool IsOctal(int c) { return c >= '0' && c <= '7'; }

// Expects a hexadecimal digit. Setting bit 0x20 folds uppercase to lowercase: 'A' (0x41) becomes
// 'a' (0x61), giving 10.
int HexValue(int c) {
  if (c <= '9')
    return c - '0';
  return (c | 0x20) - 'a' + 10;
}

}  // namespace

void SkinScanner::Reset(const char* bytes, size_t length) {
  m_data = reinterpret_cast<const unsigned char*>(bytes);
  m_length = bytes ? length : 0;
  m_pos = 0;
  m_line = 1;
  m_ended = false;
  m_stringLength = 0;
  memset(&m_value, 0, sizeof m_value);
}

// Counts characters, not bytes: in "a", carriage return, line feed, "b", an ahead of 1 gives the
// line feed and 2 gives "b".
int SkinScanner::PeekAt(size_t ahead) const {
  size_t pos = m_pos;
  for (;;) {
    if (pos >= m_length)
      return -1;
    if (m_data[pos] == skinsym::kCarriageReturn && pos + 1 < m_length && m_data[pos + 1] == skinsym::kLineFeed)
      ++pos;
    if (ahead == 0)
      return m_data[pos];
    --ahead;
    ++pos;
  }
}

void SkinScanner::Advance(size_t count) {
  while (count-- > 0 && m_pos < m_length) {
    if (m_data[m_pos] == skinsym::kCarriageReturn && m_pos + 1 < m_length && m_data[m_pos + 1] == skinsym::kLineFeed)
      ++m_pos;
    ++m_pos;
  }
}

int SkinScanner::EndInput() {
  m_ended = true;
  return kSkinEndOfInput;
}

int SkinScanner::Scan() {
  if (m_ended)
    return kSkinEndOfInput;
  for (;;) {
    const int c = PeekAt(0);
    if (c < 0)
      return EndInput();
    if (Is(c, kBlank)) {
      Advance(1);
      continue;
    }
    if (c == skinsym::kLineFeed) {
      ++m_line;
      Advance(1);
      continue;
    }
    if (IsDigit(c) || (c == skinsym::kMinus && IsDigit(PeekAt(1))))
      return ScanNumber();
    if (Is(c, kLower))
      return ScanIdent();
    switch (c) {
      case skinsym::kTagStart:
        if (PeekAt(1) == skinsym::kSlash) {
          Advance(2);
          return kSkinEndTagOpen;
        }
        Advance(1);
        return kSkinTagOpen;
      case skinsym::kTagEnd:
        Advance(1);
        return kSkinTagClose;
      case skinsym::kSlash:
        // A slash is accepted here only as the start of the two-character token; on its own it
        // ends the input.
        if (PeekAt(1) != skinsym::kTagEnd)
          return EndInput();
        Advance(2);
        return kSkinEmptyTagClose;
      case skinsym::kEquals:
      case skinsym::kListOpen:
      case skinsym::kListClose:
      case skinsym::kComma:
        Advance(1);
        // These tokens are numbered by their own character, so c is the token.
        return c;
      case skinsym::kQuote:
        Advance(1);
        return ScanString();
      default:
        return EndInput();
    }
  }
}

// Decimal numbers saturate at the 32-bit limits, so a huge number stays huge
// instead of wrapping to a plausible small one. Hexadecimal numbers are bit
// patterns (colours): up to 0xFFFFFFFF, saturating beyond, then negated when
// a minus sign leads.
int SkinScanner::ScanNumber() {
  const bool negative = PeekAt(0) == skinsym::kMinus;
  const size_t sign = negative ? 1 : 0;
  // The prefix needs a lowercase x and at least one hexadecimal digit after it. Otherwise "0x"
  // gives the number 0, and the x starts an identifier.
  if (PeekAt(sign) == '0' && PeekAt(sign + 1) == 'x' && IsHexDigit(PeekAt(sign + 2))) {
    Advance(sign + 2);
    uint64_t value = 0;
    for (int c = PeekAt(0); IsHexDigit(c); c = PeekAt(0)) {
      value = value * 16 + HexValue(c);
      if (value > 0xFFFFFFFFull)
        value = 0xFFFFFFFFull + 1;  // keeps saturating without overflow
      Advance(1);
    }
    uint32_t bits = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
    if (negative)
      bits = 0u - bits;
    m_value.number = static_cast<int>(bits);
    return kSkinNumber;
  }
  Advance(sign);
  // The negative side reaches one further: 2147483648 is cut to 2147483647, but with a minus sign
  // it is kept exactly. Once at the limit, further digits leave value there.
  const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  uint64_t value = 0;
  for (int c = PeekAt(0); IsDigit(c); c = PeekAt(0)) {
    value = value * 10 + (c - '0');
    if (value > limit)
      value = limit;
    Advance(1);
  }
  // The negation is done in 64 bits because 2147483648 has no positive 32-bit int.
  m_value.number = negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
  return kSkinNumber;
}

// Identifiers longer than the value slot keep their first 255 characters.
int SkinScanner::ScanIdent() {
  size_t length = 0;
  for (int c = PeekAt(0); IsIdentChar(c); c = PeekAt(0)) {
    if (length < static_cast<size_t>(kSkinTokenTextMax))
      m_value.text[length++] = static_cast<char>(c);
    // Characters beyond the limit are still consumed, or the tail would come out as a second
    // identifier.
    Advance(1);
  }
  m_value.text[length] = '\0';
  return kSkinIdent;
}

void SkinScanner::AppendToString(char c) {
  // The string buffer shares the value slot's limit; the rest is dropped.
  if (m_stringLength < static_cast<size_t>(kSkinTokenTextMax))
    m_value.text[m_stringLength] = c;
  // The length counts dropped characters too, so it can pass the limit; ScanString clamps it
  // before placing the terminator.
  ++m_stringLength;
}

int SkinScanner::ScanString() {
  m_stringLength = 0;
  for (;;) {
    const int c = PeekAt(0);
    if (c < 0)
      return EndInput();
    // Consumed before the tests, so that ScanEscape finds the character after the backslash as the
    // next one.
    Advance(1);
    if (c == skinsym::kQuote)
      break;
    if (c == skinsym::kLineFeed)
      continue;  // a line break inside a string is neither kept nor counted
    if (c == skinsym::kEscape) {
      if (PeekAt(0) < 0)
        return EndInput();
      ScanEscape();
      continue;
    }
    AppendToString(static_cast<char>(c));
  }
  const size_t kept = m_stringLength < static_cast<size_t>(kSkinTokenTextMax) ? m_stringLength : kSkinTokenTextMax;
  m_value.text[kept] = '\0';
  return kSkinString;
}

void SkinScanner::ScanEscape() {
  const int c = PeekAt(0);
  if (IsDigit(c)) {
    // A run of up to three octal digits is a byte; any other run of decimal
    // digits after a backslash is dropped whole.
    size_t run = 0;
    bool octal = true;
    int value = 0;
    for (int d = PeekAt(0); IsDigit(d); d = PeekAt(0)) {
      octal = octal && IsOctal(d);
      // For \101 value goes 1, 8, 65, which is 'A'. The mask keeps a long run of digits from
      // overflowing; such a run is dropped below anyway.
      value = (value * 8 + (d - '0')) & 0xFFFF;
      ++run;
      Advance(1);
    }
    if (octal && run <= 3)
      AppendToString(static_cast<char>(value & 0xFF));
    return;
  }
  Advance(1);
  switch (c) {
    case 'n': AppendToString('\n'); break;
    case 't': AppendToString('\t'); break;
    case 'r': AppendToString('\r'); break;
    case 'b': AppendToString('\b'); break;
    case 'f': AppendToString('\f'); break;
    // Other characters stand for themselves, which is how a quote or a backslash gets into a
    // string. A line feed after a backslash is kept as well, unlike a bare one.
    default: AppendToString(static_cast<char>(c)); break;
  }
}
