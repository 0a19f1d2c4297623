// The status line and header fields of one HTTP response, as the server sent
// them (bytes, not text), and the few values the client reads out of them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace wininet {

class ResponseHeaders {
 public:
  void Clear();
  // One line without its line end: the first is the status line, the others
  // are "Name: value" fields (a line without a colon is kept with an empty
  // value, so it is never found by name).
  void AddLine(const char* line, size_t length);
  bool Empty() const { return m_statusLine.empty(); }

  // The three-digit code of the status line; 0 when it has none.
  unsigned StatusCode() const;
  // What follows the code ("Not Found").
  std::string StatusText() const;
  // The value of the occurrence-th field named name (without regard to
  // case), blanks trimmed. False when there is none.
  bool Find(const char* name, unsigned occurrence, std::string* value) const;
  // Content-Length as a number; false when absent or not a plain number.
  bool ContentLength(unsigned long long* length) const;
  // The first byte of a "Content-Range: bytes first-last/total" field.
  bool RangeStart(unsigned long long* first) const;

  // Decimal digits only, at least one, no overflow.
  static bool ParseNumber(const std::string& text, unsigned long long* value);

 private:
  std::string m_statusLine;
  std::vector<std::pair<std::string, std::string>> m_fields;
};

}  // namespace wininet
}  // namespace platform
