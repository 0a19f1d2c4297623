// The schedule file's layout (all numbers little-endian):
//
//   "SCH1", u8 event count (0-32), then count event records.
//
// An event record is a sequence of ParamItems: "EVT1" (4 bytes); the name
// in UTF-16 with its terminating zero (at most 520 bytes); the 28-byte
// event block below; and, only when the event has parameters, the action's
// parameter block.
//
// Event block: u8 enabled (1/0) + 3 zero bytes (read as a u32, non-zero =
// enabled); start as a FILETIME of the local time, low u32 then high u32;
// u32 length in seconds; u8 weekdays mask + 3 zero bytes (read from the low
// byte of the u32); u32 action type id; u32 parameter block size.
#pragma once

#include <windows.h>

#include "foundation/ByteOrder.h"

constexpr BYTE kScheduleMagic[4] = {'S', 'C', 'H', '1'};
constexpr DWORD kScheduleHeaderBytes = 5;
constexpr int kMaxScheduleEvents = 32;

constexpr BYTE kEventMagic[4] = {'E', 'V', 'T', '1'};
// Readers compare only "EVT": a record whose fourth byte differs is read.
constexpr DWORD kEventMagicCompared = 3;
constexpr WORD kMaxEventNameBytes = 520;

constexpr WORD kEventBlockBytes = 28;
constexpr DWORD kBlockEnabled = 0;
constexpr DWORD kBlockStartLow = 4;
constexpr DWORD kBlockStartHigh = 8;
constexpr DWORD kBlockLength = 12;
constexpr DWORD kBlockWeekdays = 16;
constexpr DWORD kBlockActionType = 20;
constexpr DWORD kBlockParamsSize = 24;

// The longest file that can hold 32 events: a reader reads no more.
constexpr DWORD kMaxEventRecordBytes =
    2 + sizeof kEventMagic + 2 + kMaxEventNameBytes + 2 + kEventBlockBytes + 2 + 0xFFFF;
constexpr DWORD kMaxScheduleFileBytes = kScheduleHeaderBytes + kMaxScheduleEvents * kMaxEventRecordBytes;

// The write buffer grows in steps of this many bytes.
constexpr DWORD kScheduleWriteStep = 32768;

