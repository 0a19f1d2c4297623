// 8-bit text helpers of the skin engine.
#pragma once

// Compares two 8-bit texts without regard to the case of A-Z (as the
// platform's _stricmp does for the skin language's characters); <0, 0, >0.
inline int SkinCompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z')
      ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z')
      cb += 'a' - 'A';
    if (ca != cb || ca == 0)
      return ca - cb;
  }
}
