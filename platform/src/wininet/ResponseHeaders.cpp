/*
 * Collects the lines of one HTTP response and reads numbers and text out of them on demand.
 * AddLine fills the status line first and the field list after it; Clear empties both, so that the
 * next response can begin with its own status line. The readers parse those two members afresh at
 * each call: StatusCode and StatusText start from CodeOffset, while ContentLength and RangeStart
 * go through Find and ParseNumber.
 */
#include "wininet/ResponseHeaders.h"

#include <strings.h>

namespace platform {
namespace wininet {

namespace {

std::string Trimmed(const char* text, size_t length) {
  size_t first = 0;
  while (first < length && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (length > first && (text[length - 1] == ' ' || text[length - 1] == '\t')) --length;
  return std::string(text + first, length - first);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "HTTP/1.1 404 Not Found": the code begins after the first blank.
size_t CodeOffset(const std::string& statusLine) {
  const size_t blank = statusLine.find(' ');
  return blank == std::string::npos ? statusLine.size() : blank + 1;
}

}  // namespace

void ResponseHeaders::Clear() {
  m_statusLine.clear();
  m_fields.clear();
}

void ResponseHeaders::AddLine(const char* line, size_t length) {
  // An empty status line marks the start of a response: without Clear between two responses, the
  // second status line would be stored as a field.
  if (m_statusLine.empty()) {
    m_statusLine.assign(line, length);
    return;
  }
  size_t colon = 0;
  while (colon < length && line[colon] != ':') ++colon;
  if (colon == length) {
    m_fields.emplace_back(std::string(line, length), std::string());
    return;
  }
  m_fields.emplace_back(Trimmed(line, colon), Trimmed(line + colon + 1, length - colon - 1));
}

unsigned ResponseHeaders::StatusCode() const {
  const size_t at = CodeOffset(m_statusLine);
  if (at + 3 > m_statusLine.size()) return 0;
  unsigned code = 0;
  for (size_t i = at; i < at + 3; ++i) {
    if (!IsDigit(m_statusLine[i])) return 0;
    code = code * 10 + static_cast<unsigned>(m_statusLine[i] - '0');
  }
  // The code must end after three digits: "HTTP/1.1 4040" gives 0, not 404.
  if (at + 3 < m_statusLine.size() && m_statusLine[at + 3] != ' ') return 0;
  return code;
}

std::string ResponseHeaders::StatusText() const {
  const size_t at = CodeOffset(m_statusLine) + 3;
  if (at >= m_statusLine.size()) return std::string();
  return Trimmed(m_statusLine.data() + at, m_statusLine.size() - at);
}

bool ResponseHeaders::Find(const char* name, unsigned occurrence, std::string* value) const {
  for (const auto& field : m_fields) {
    if (strcasecmp(field.first.c_str(), name) != 0) continue;
    // Counts down over matching fields only: with occurrence 1 the first match is passed over and
    // the second is returned.
    if (occurrence-- != 0) continue;
    *value = field.second;
    return true;
  }
  return false;
}

bool ResponseHeaders::ParseNumber(const std::string& text, unsigned long long* value) {
  if (text.empty()) return false;
  unsigned long long number = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap unnoticed. With number at
    // 1844674407370955161 a last digit of 5 still fits 64 bits, and a 6 is refused.
    if (number > (~0ull - digit) / 10) return false;
    number = number * 10 + digit;
  }
  *value = number;
  return true;
}

bool ResponseHeaders::ContentLength(unsigned long long* length) const {
  std::string value;
  return Find("Content-Length", 0, &value) && ParseNumber(value, length);
}

bool ResponseHeaders::RangeStart(unsigned long long* first) const {
  std::string value;
  if (!Find("Content-Range", 0, &value)) return false;
  constexpr char kUnit[] = "bytes ";
  if (strncasecmp(value.c_str(), kUnit, sizeof kUnit - 1) != 0) return false;
  const size_t dash = value.find('-', sizeof kUnit - 1);
  if (dash == std::string::npos) return false;
  return ParseNumber(Trimmed(value.data() + sizeof kUnit - 1, dash - (sizeof kUnit - 1)), first);
}

}  // namespace wininet
}  // namespace platform
