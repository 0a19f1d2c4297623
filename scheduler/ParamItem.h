// ParamItem: the unit of every event action's parameter block and of the
// schedule file's event records: a u16 length (little-endian) followed by
// that many bytes.
#pragma once

#include <windows.h>

// The bytes an item of length bytes takes.
constexpr DWORD kParamItemHeaderBytes = 2;

// Writes one item at *cursor and advances *cursor and *remaining past it.
// Counting mode (cursor or *cursor null): adds the item's size to
// *remaining and succeeds. Fails when fewer than length + 2 bytes remain;
// nothing is written or moved then.
BOOL PutParamItem(BYTE** cursor, DWORD* remaining, const void* data, WORD length);

// Reads one item of exactly length bytes into out and advances past it.
// Fails (cursor and remaining unchanged) when the item's stored length is
// another, or the bytes run out.
BOOL GetParamItem(const BYTE** cursor, DWORD* remaining, void* out, WORD length);

// Reads one item of at most maxLength bytes into out; *length gets its
// size. Fails like GetParamItem, also for a longer item.
BOOL GetParamItemUpTo(const BYTE** cursor, DWORD* remaining, void* out, WORD maxLength, WORD* length);
