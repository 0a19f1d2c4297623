/*
 * Cuts tokens out of a private copy by writing a NUL over the character that ends each one, so
 * Token can point straight into the buffer. After a successful Reset, NextToken goes on from
 * behind the last terminator until it reaches the end, and then stays there until the next Reset.
 * ReadText and ReadNumber advance first and check the type afterwards, so a token of the wrong
 * kind is used up as well.
 */
#include "app/transport/CommandTokenizer.h"

#include <cstring>

namespace {

constexpr WCHAR kQuote = u'"';
constexpr WCHAR kOptionMark = u'-';

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

}  // namespace

CommandTokenizer::CommandTokenizer() : m_buffer(), m_cursor(-1), m_length(0), m_type(CommandToken::End) {}

BOOL CommandTokenizer::Reset(const WCHAR* text) {
  m_cursor = -1;
  m_length = 0;
  m_type = CommandToken::End;
  m_buffer[0] = 0;
  if (!text)
    return FALSE;
  const size_t length = wcsnlen(text, kMaxCommandLineTextChars);
  if (length >= static_cast<size_t>(kMaxCommandLineTextChars))
    return FALSE;
  memcpy(m_buffer, text, length * sizeof(WCHAR));
  m_buffer[length] = 0;
  // For "abc" the next scan starts at index 4, behind the terminator at 3, and must find an end
  // there too. With 259 characters this is index 260, the last element.
  m_buffer[length + 1] = 0;
  m_type = CommandToken::None;
  return TRUE;
}

const WCHAR* CommandTokenizer::Token() const {
  return m_cursor >= 0 && m_type != CommandToken::End ? m_buffer + m_cursor : u"";
}

BOOL CommandTokenizer::NextToken() {
  if (m_type == CommandToken::End)
    return FALSE;
  int at = m_cursor < 0 ? 0 : m_cursor + m_length + 1;  // behind the token's terminator
  while (m_buffer[at] && IsBlank(m_buffer[at]))
    ++at;
  if (!m_buffer[at]) {
    m_type = CommandToken::End;
    return FALSE;
  }
  // A quote counts only at the start of a token. Quoted text stays text even when it looks like an
  // option or a number, and without a closing quote it runs to the end.
  if (m_buffer[at] == kQuote) {
    m_buffer[at++] = u' ';
    int end = at;
    while (m_buffer[end] && m_buffer[end] != kQuote)
      ++end;
    m_buffer[end] = 0;
    m_cursor = at;
    m_length = end - at;
    m_type = CommandToken::Text;
    return TRUE;
  }
  int end = at;
  bool digitsOnly = true;
  while (m_buffer[end] && !IsBlank(m_buffer[end])) {
    digitsOnly = digitsOnly && IsDigit(m_buffer[end]);
    ++end;
  }
  m_buffer[end] = 0;
  m_cursor = at;
  m_length = end - at;
  if (m_buffer[at] == kOptionMark)
    m_type = CommandToken::Option;
  else
    m_type = digitsOnly ? CommandToken::Number : CommandToken::Text;
  return TRUE;
}

BOOL CommandTokenizer::ReadText(WCHAR* out, int outChars) {
  if (out && outChars > 0)
    out[0] = 0;
  if (!NextToken() || m_type != CommandToken::Text || !out || m_length >= outChars)
    return FALSE;
  memcpy(out, m_buffer + m_cursor, (m_length + 1) * sizeof(WCHAR));
  return TRUE;
}

DWORD CommandTokenizer::ReadNumber() {
  if (!NextToken() || m_type != CommandToken::Number)
    return 0;
  unsigned long long value = 0;
  for (const WCHAR* digit = m_buffer + m_cursor; *digit; ++digit) {
    // Checked after each digit, so the 64-bit value cannot overflow however many digits follow.
    value = value * 10 + static_cast<unsigned>(*digit - u'0');
    if (value > 0xFFFFFFFFull)
      return 0xFFFFFFFFu;
  }
  return static_cast<DWORD>(value);
}
