// Counted strings: a 4-byte byte length, the text, a NUL.

#include <oleauto.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Allocates, measures and frees strings whose pointer addresses the text while the byte length
// sits just before it. SysAllocStringLen lays out the block; SysStringLen and SysFreeString step
// back from the text to the prefix. They therefore need null or a pointer to the very start of
// such a text.
constexpr size_t kPrefixBytes = sizeof(uint32_t);
// Lengths whose byte count still fits the prefix.
constexpr UINT kMaxChars = (0x7FFFFFFFu - kPrefixBytes) / sizeof(WCHAR) - 1;

uint32_t* PrefixOf(BSTR text) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefixBytes);
}

}  // namespace

// --- SysAllocStringLen ----------------------------------------------------------
BSTR SysAllocStringLen(const WCHAR* text, UINT length) {
  if (length > kMaxChars)
    return nullptr;
  size_t bytes = static_cast<size_t>(length) * sizeof(WCHAR);
  char* block = static_cast<char*>(std::malloc(kPrefixBytes + bytes + sizeof(WCHAR)));
  if (!block)
    return nullptr;
  uint32_t prefix = static_cast<uint32_t>(bytes);
  std::memcpy(block, &prefix, kPrefixBytes);
  BSTR result = reinterpret_cast<BSTR>(block + kPrefixBytes);
  if (text)
    std::memcpy(result, text, bytes);
  else
    std::memset(result, 0, bytes);
  // The terminator is left out of the prefix: with two-byte characters "ab" stores 4 and takes 10
  // bytes.
  result[length] = 0;
  return result;
}

// --- SysAllocString -------------------------------------------------------------
BSTR SysAllocString(const WCHAR* text) {
  if (!text)
    return nullptr;
  // Measuring stops at the first NUL; text with embedded NULs must go through SysAllocStringLen.
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<WCHAR>::length(text)));
}

// --- SysFreeString --------------------------------------------------------------
void SysFreeString(BSTR text) {
  if (text)
    std::free(PrefixOf(text));
}

// --- SysStringLen ---------------------------------------------------------------
UINT SysStringLen(BSTR text) {
  return text ? *PrefixOf(text) / sizeof(WCHAR) : 0;
}
