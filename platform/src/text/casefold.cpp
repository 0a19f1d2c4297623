// The fixed case folding of the platform's text. It is a table of ranges,
// not the host's locale: the recycle bin's index stores hashes of lower-cased
// names, so the folding must never change under a stored file.

#include <windows.h>

namespace {

enum class RangeKind : unsigned char {
  Offset,  // each upper-case c in [first, last] has the lower case c + delta
  Pairs,   // first, first + 2, ... are upper case; each next unit is its lower case
};

struct CaseRange {
  WCHAR first;
  WCHAR last;
  RangeKind kind;
  int delta;
};

// Sorted by first; ranges do not overlap, nor do their lower-case images.
constexpr CaseRange kRanges[] = {
    {0x0041, 0x005A, RangeKind::Offset, 32},    // Latin
    {0x00C0, 0x00D6, RangeKind::Offset, 32},    // Latin-1 letters before the multiplication sign
    {0x00D8, 0x00DE, RangeKind::Offset, 32},    // and after it
    {0x0100, 0x012F, RangeKind::Pairs, 1},      // Latin Extended-A (dotted and dotless i stay apart)
    {0x0132, 0x0137, RangeKind::Pairs, 1},
    {0x0139, 0x0148, RangeKind::Pairs, 1},
    {0x014A, 0x0177, RangeKind::Pairs, 1},
    {0x0178, 0x0178, RangeKind::Offset, -121},  // Y with diaeresis -> U+00FF
    {0x0179, 0x017E, RangeKind::Pairs, 1},
    {0x01CD, 0x01DC, RangeKind::Pairs, 1},      // Latin Extended-B
    {0x01DE, 0x01EF, RangeKind::Pairs, 1},
    {0x01F8, 0x021F, RangeKind::Pairs, 1},
    {0x0222, 0x0233, RangeKind::Pairs, 1},
    {0x0386, 0x0386, RangeKind::Offset, 38},    // Greek with tonos
    {0x0388, 0x038A, RangeKind::Offset, 37},
    {0x038C, 0x038C, RangeKind::Offset, 64},
    {0x038E, 0x038F, RangeKind::Offset, 63},
    {0x0391, 0x03A1, RangeKind::Offset, 32},    // Greek
    {0x03A3, 0x03AB, RangeKind::Offset, 32},
    {0x03D8, 0x03EF, RangeKind::Pairs, 1},
    {0x0400, 0x040F, RangeKind::Offset, 80},    // Cyrillic
    {0x0410, 0x042F, RangeKind::Offset, 32},
    {0x0460, 0x0481, RangeKind::Pairs, 1},
    {0x048A, 0x04BF, RangeKind::Pairs, 1},
    {0x04C0, 0x04C0, RangeKind::Offset, 15},
    {0x04C1, 0x04CE, RangeKind::Pairs, 1},
    {0x04D0, 0x052F, RangeKind::Pairs, 1},
    {0x0531, 0x0556, RangeKind::Offset, 48},    // Armenian
    {0x1E00, 0x1E95, RangeKind::Pairs, 1},      // Latin Extended Additional
    {0x1EA0, 0x1EFF, RangeKind::Pairs, 1},
    {0x2160, 0x216F, RangeKind::Offset, 16},    // Roman numerals
    {0x24B6, 0x24CF, RangeKind::Offset, 26},    // circled letters
    {0xFF21, 0xFF3A, RangeKind::Offset, 32},    // full-width Latin
};

constexpr WCHAR kGreekFinalSigma = 0x03C2;
constexpr WCHAR kGreekCapitalSigma = 0x03A3;

bool IsUpperInRange(const CaseRange& range, WCHAR character) {
  if (character < range.first || character > range.last)
    return false;
  return range.kind == RangeKind::Offset || (character - range.first) % 2 == 0;
}

bool IsLowerInRange(const CaseRange& range, WCHAR character) {
  int upper = static_cast<int>(character) - range.delta;
  return upper >= 0 && IsUpperInRange(range, static_cast<WCHAR>(upper));
}

}  // namespace

WCHAR towlower(WCHAR character) {
  if (character < 0x80)
    return (character >= u'A' && character <= u'Z') ? static_cast<WCHAR>(character + 32) : character;
  for (const CaseRange& range : kRanges) {
    if (character < range.first)
      break;
    if (IsUpperInRange(range, character))
      return static_cast<WCHAR>(character + range.delta);
  }
  return character;
}

WCHAR towupper(WCHAR character) {
  if (character < 0x80)
    return (character >= u'a' && character <= u'z') ? static_cast<WCHAR>(character - 32) : character;
  if (character == kGreekFinalSigma)
    return kGreekCapitalSigma;
  for (const CaseRange& range : kRanges) {
    if (IsLowerInRange(range, character))
      return static_cast<WCHAR>(character - range.delta);
  }
  return character;
}
