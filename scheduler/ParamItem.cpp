/*
 * Writes and reads length-prefixed items in a byte block through a cursor and a count of the bytes
 * left. Each function checks everything first and moves both together only on success, so calls
 * can be chained. A writer can run the same calls with a null cursor to learn the size it needs.
 */
#include "scheduler/ParamItem.h"

#include <cstring>

namespace {

// The stored length of the item at cursor; false when not even the length
// is there.
bool PeekLength(const BYTE* cursor, DWORD remaining, WORD* length) {
  // Built from single bytes, so the cursor needs no alignment.
  if (!cursor || remaining < kParamItemHeaderBytes)
    return false;
  *length = static_cast<WORD>(cursor[0] | cursor[1] << 8);
  return true;
}

// Checks nothing: the caller must have made sure that the header and length bytes are present.
void Consume(const BYTE** cursor, DWORD* remaining, void* out, WORD length) {
  if (length > 0)
    std::memcpy(out, *cursor + kParamItemHeaderBytes, length);
  *cursor += kParamItemHeaderBytes + length;
  *remaining -= kParamItemHeaderBytes + length;
}

}  // namespace

BOOL PutParamItem(BYTE** cursor, DWORD* remaining, const void* data, WORD length) {
  if (!remaining)
    return FALSE;
  // Computed as a DWORD, so the largest length, 65535, gives 65537 and does not wrap.
  const DWORD itemBytes = kParamItemHeaderBytes + length;
  if (!cursor || !*cursor) {
    *remaining += itemBytes;
    return TRUE;
  }
  if (*remaining < itemBytes || (length > 0 && !data))
    return FALSE;
  BYTE* at = *cursor;
  at[0] = static_cast<BYTE>(length);
  at[1] = static_cast<BYTE>(length >> 8);
  if (length > 0)
    std::memcpy(at + kParamItemHeaderBytes, data, length);
  *cursor += itemBytes;
  *remaining -= itemBytes;
  return TRUE;
}

BOOL GetParamItem(const BYTE** cursor, DWORD* remaining, void* out, WORD length) {
  WORD stored;
  // PeekLength has to come before the subtraction: it guarantees at least 2 remaining bytes,
  // without which the unsigned difference would wrap to a huge number.
  if (!cursor || !remaining || !PeekLength(*cursor, *remaining, &stored) || stored != length ||
      *remaining - kParamItemHeaderBytes < stored || (length > 0 && !out))
    return FALSE;
  Consume(cursor, remaining, out, length);
  return TRUE;
}

BOOL GetParamItemUpTo(const BYTE** cursor, DWORD* remaining, void* out, WORD maxLength, WORD* length) {
  WORD stored;
  if (!cursor || !remaining || !length || !PeekLength(*cursor, *remaining, &stored) || stored > maxLength ||
      *remaining - kParamItemHeaderBytes < stored || (stored > 0 && !out))
    return FALSE;
  // Bytes of out beyond the stored length are left as they were, so a text read this way gets no
  // terminator.
  Consume(cursor, remaining, out, stored);
  *length = stored;
  return TRUE;
}
