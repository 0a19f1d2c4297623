// Characters of a resource script to tokens. The script is UTF-8; string
// literals come out as UTF-16. Preprocessor lines ("#...") come out whole as
// one Directive token so that the parser decides what they mean.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

enum class TokenKind { Identifier, Number, String, Punct, Directive, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;        // identifier, punctuation character, directive line
  std::u16string wide;     // string literal contents
  bool wideLiteral = false;  // L"..."
  uint32_t number = 0;
  bool longNumber = false;  // 12L: a 32-bit item in RCDATA
  int line = 0;
};

// Syntax characters of the script.
constexpr char kDirective = '#';
constexpr char kQuote = '"';
constexpr char kEscape = '\\';
constexpr char kPunctuation[] = ",|&()+-~{}";

// Scans a whole text; on a lexical error returns false and sets error to
// "line N: message".
bool Scan(const std::string& text, std::vector<Token>* tokens, std::string* error);

}  // namespace rc
