// Tokens and syntax characters of the skin description language. Single
// characters are returned by the scanner as their own character code.
#pragma once

enum SkinToken {
  kSkinEndOfInput = 0,
  kSkinEquals = '=',
  kSkinListOpen = '[',
  kSkinListClose = ']',
  kSkinComma = ',',
  kSkinIdent = 258,
  kSkinNumber = 259,
  kSkinString = 260,
  kSkinTagOpen = 261,       // <
  kSkinEndTagOpen = 262,    // </
  kSkinTagClose = 263,      // >
  kSkinEmptyTagClose = 264, // />
};

namespace skinsym {
const char kTagStart = '<';
const char kTagEnd = '>';
const char kSlash = '/';
const char kEquals = '=';
const char kListOpen = '[';
const char kListClose = ']';
const char kComma = ',';
const char kQuote = '"';
const char kEscape = '\\';
const char kMinus = '-';
const char kLineFeed = '\n';
const char kCarriageReturn = '\r';
}  // namespace skinsym

// The token value slot: a number or a zero-terminated text of at most 255
// characters.
const int kSkinTokenTextMax = 255;

union SkinTokenValue {
  int number;
  char text[kSkinTokenTextMax + 1];
};
