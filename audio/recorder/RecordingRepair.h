// Mends a recording that was cut off before the recorder finished it (a
// crash, a power cut, a full or pulled card): what reached the file is
// kept and given the end its format needs, so that players take it.
//
// Formats are told by their first bytes, not by the name:
// - WAV (RIFF/WAVE): the sizes in the header come from the file's length
//   (whole frames of the data chunk); a trailing partial frame is cut.
// - Ogg: the file ends after its last whole page that completes a packet;
//   that page loses the piece of a packet it started and gets the end-of-
//   stream flag (and a new checksum). Pages are found and checked by libogg;
//   a damaged page is passed over, and the pages after it are kept. A file
//   whose last such page ends the stream already is finished and left as
//   it is.
// - Anything else is left as it is: a stream that needs no end.
// A file without audio (empty, a header only, Ogg header pages only) is
// reported as such, for the caller to remove.
#pragma once

#include <windows.h>

#include "foundation/FileIdentity.h"

enum class RepairResult {
  kRecording,        // the file now holds a whole recording
  kNoAudio,          // nothing in it plays
  kUnreachable,      // it could not be opened, read or written (a pulled card, a file in use): left as it was
  kNotTheSameFile,   // the path names another file than the one identity was taken from: left as it was
};

// Mends the file at path in place. The file is opened without sharing, so
// a recording still being written is never touched. identity, when not
// null, is the file the recorder made: the file is touched only while the
// path still names it.
RepairResult RepairRecording(const WCHAR* path, const FileIdentity* identity = nullptr);

// Mends the hidden recording at path, then makes it visible, or deletes it
// when it holds no audio; identity as for RepairRecording, checked before
// each step. kUnreachable leaves it hidden for a later try (also when only
// the last step failed).
RepairResult SettleRecording(const WCHAR* path, const FileIdentity* identity = nullptr);
