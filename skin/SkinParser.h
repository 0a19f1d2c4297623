// Parser of the skin description language: bytes of a skin file in, the
// parse tree (SkinNode) or an error with its line out.
//
// The scanner and parser keep their state in one place inside the parser
// (one parse at a time, UI thread only); every call of ParseSkin starts it
// afresh.
#pragma once

#include "skin/SkinNode.h"

#include <cstddef>

enum SkinParseResult {
  kSkinParseOk = 0,
  kSkinParseFailed = 1,         // a syntax error or exhausted memory
  kSkinParseStackOverflow = 2,  // nesting beyond the parser's stack limit
};

// Parses a whole skin file. On kSkinParseOk *root receives the nameless root
// node; the caller owns the tree (DeleteSkinTree). Otherwise *root is null
// and everything built before the error is freed.
int ParseSkin(const char* bytes, size_t length, SkinNode** root);

// Stores "Line <current line>: <message>" as the last error text.
void ReportSkinError(const char* message);

// The last error text (empty before the first error).
const WCHAR* GetSkinErrorText();
