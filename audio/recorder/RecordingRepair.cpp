#include "audio/recorder/RecordingRepair.h"

#include <ogg/ogg.h>

#include <cstring>
#include <new>

namespace {

constexpr DWORD kReadChunkBytes = 64 * 1024;

// RIFF WAVE: "RIFF" size "WAVE", then chunks of an id and a size.
constexpr DWORD kRiffHeaderBytes = 12;
constexpr DWORD kChunkHeaderBytes = 8;
constexpr DWORD kRiffSizeOffset = 4;
constexpr DWORD kFmtBlockAlignOffset = 12;
constexpr DWORD kFmtMinBytes = 16;

// Ogg page header: the flags at 5, the number of segments at 26, then the
// lacing values; a lacing value of 255 means the packet goes on.
constexpr DWORD kOggHeaderBytes = 27;
constexpr DWORD kOggFlagsOffset = 5;
constexpr DWORD kOggSegmentsOffset = 26;
constexpr BYTE kOggEndOfStream = 0x04;
constexpr BYTE kLacingContinues = 255;

DWORD ReadLittleEndian32(const BYTE* bytes) {
  return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
         static_cast<DWORD>(bytes[3]) << 24;
}

void WriteLittleEndian32(DWORD value, BYTE* bytes) {
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

// The recording, opened for mending and shared with nobody.
class RecordingFile {
 public:
  explicit RecordingFile(const WCHAR* path)
      : m_file(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~RecordingFile() {
    if (IsOpen())
      CloseHandle(m_file);
  }
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

  // False when the size cannot be read; *beyond tells a file the 32-bit
  // positions cannot reach (no recording is).
  bool Size(DWORD* size, bool* beyond) {
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    *size = GetFileSize(m_file, &high);
    *beyond = high != 0;
    return !(*size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS);
  }
  bool ReadAt(DWORD offset, void* bytes, DWORD count) {
    DWORD read = 0;
    return MoveTo(offset) && ReadFile(m_file, bytes, count, &read, nullptr) && read == count;
  }
  bool WriteAt(DWORD offset, const void* bytes, DWORD count) {
    DWORD written = 0;
    return MoveTo(offset) && WriteFile(m_file, bytes, count, &written, nullptr) && written == count;
  }
  bool CutAt(DWORD length) { return MoveTo(length) && SetEndOfFile(m_file); }

 private:
  bool MoveTo(DWORD offset) {
    LONG high = 0;
    return SetFilePointer(m_file, static_cast<LONG>(offset), &high, FILE_BEGIN) == offset;
  }

  HANDLE m_file;
};

// ---- WAV ----

RepairResult WriteWavSizes(RecordingFile& file, DWORD dataChunk, DWORD dataBytes) {
  const DWORD dataStart = dataChunk + kChunkHeaderBytes;
  BYTE size[4];
  WriteLittleEndian32(dataBytes, size);
  if (!file.WriteAt(dataChunk + 4, size, sizeof size))
    return RepairResult::kUnreachable;
  WriteLittleEndian32(dataStart - 8 + dataBytes, size);
  if (!file.WriteAt(kRiffSizeOffset, size, sizeof size) || !file.CutAt(dataStart + dataBytes))
    return RepairResult::kUnreachable;
  return RepairResult::kRecording;
}

// A chunk header at offset whose id is printable and whose body fits in the
// file: what follows a finished data chunk in a whole file. *readFailed
// when the bytes could not be read: nothing is known then.
bool HoldsChunkAt(RecordingFile& file, unsigned long long offset, DWORD fileSize, bool* readFailed) {
  BYTE header[kChunkHeaderBytes];
  if (offset + kChunkHeaderBytes > fileSize)
    return false;
  if (!file.ReadAt(static_cast<DWORD>(offset), header, sizeof header)) {
    *readFailed = true;
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    if (header[i] < 0x20 || header[i] > 0x7E)
      return false;
  }
  return offset + kChunkHeaderBytes + ReadLittleEndian32(header + 4) <= fileSize;
}

// A data size the recorder wrote that fits the file, followed by its end or
// by another chunk, belongs to a whole file (a finished recording, or any
// WAV with chunks after its audio): it is left as it is.
bool IsWholeWav(RecordingFile& file, DWORD dataStart, DWORD claimed, DWORD fileSize, bool* readFailed) {
  if (claimed == 0 || claimed > fileSize - dataStart)
    return false;
  const unsigned long long end = static_cast<unsigned long long>(dataStart) + claimed + (claimed & 1);
  return end >= fileSize || HoldsChunkAt(file, end, fileSize, readFailed);
}

// The data chunk holds whatever follows its header, in whole frames; the
// header's own sizes are trusted only where the file is whole (they are 0
// until a recording ends, or behind the audio that reached the file).
RepairResult RepairWav(RecordingFile& file, DWORD fileSize) {
  DWORD align = 1;
  unsigned long long at = kRiffHeaderBytes;
  while (at + kChunkHeaderBytes <= fileSize) {
    BYTE header[kChunkHeaderBytes];
    if (!file.ReadAt(static_cast<DWORD>(at), header, sizeof header))
      return RepairResult::kUnreachable;
    const DWORD size = ReadLittleEndian32(header + 4);
    if (std::memcmp(header, "data", 4) == 0) {
      const DWORD dataStart = static_cast<DWORD>(at) + kChunkHeaderBytes;
      bool readFailed = false;
      if (IsWholeWav(file, dataStart, size, fileSize, &readFailed))
        return RepairResult::kRecording;
      if (readFailed)
        return RepairResult::kUnreachable;
      const DWORD dataBytes = (fileSize - dataStart) / align * align;
      if (dataBytes == 0)
        return RepairResult::kNoAudio;
      return WriteWavSizes(file, static_cast<DWORD>(at), dataBytes);
    }
    if (std::memcmp(header, "fmt ", 4) == 0 && size >= kFmtMinBytes && at + kChunkHeaderBytes + kFmtMinBytes <= fileSize) {
      BYTE format[kFmtMinBytes];
      if (!file.ReadAt(static_cast<DWORD>(at) + kChunkHeaderBytes, format, sizeof format))
        return RepairResult::kUnreachable;
      const DWORD blockAlign = format[kFmtBlockAlignOffset] | format[kFmtBlockAlignOffset + 1] << 8;
      align = blockAlign ? blockAlign : 1;
    }
    at += kChunkHeaderBytes + static_cast<unsigned long long>(size) + (size & 1);
  }
  return RepairResult::kNoAudio;  // the data chunk never reached the file
}

// ---- Ogg ----

struct PageSpot {
  DWORD offset = 0;
  DWORD size = 0;
  ogg_int64_t granule = -1;
};

// The last whole page that completes a packet (its granule position is not
// -1). Bytes that are no whole page (a damaged page, a torn one, a tag
// someone appended) are skipped: the scan goes on at the next page, so one
// bad byte never costs the pages after it.
bool FindLastGranulePage(RecordingFile& file, DWORD fileSize, PageSpot* last, bool* readFailed) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  bool found = false;
  DWORD pageAt = 0;
  DWORD readAt = 0;
  *readFailed = false;
  for (;;) {
    ogg_page page;
    const long result = ogg_sync_pageseek(&sync, &page);
    if (result > 0) {
      const ogg_int64_t granule = ogg_page_granulepos(&page);
      if (granule != -1) {
        *last = {pageAt, static_cast<DWORD>(result), granule};
        found = true;
      }
      pageAt += static_cast<DWORD>(result);
      continue;
    }
    if (result < 0) {
      pageAt += static_cast<DWORD>(-result);
      continue;
    }
    if (readAt >= fileSize)
      break;
    const DWORD count = fileSize - readAt < kReadChunkBytes ? fileSize - readAt : kReadChunkBytes;
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(count));
    if (!buffer || !file.ReadAt(readAt, buffer, count)) {
      *readFailed = true;
      break;
    }
    ogg_sync_wrote(&sync, static_cast<long>(count));
    readAt += count;
  }
  ogg_sync_clear(&sync);
  return found;
}

// Rewrites the page at spot as the stream's last: the piece of a packet it
// starts (its trailing lacing values of 255) goes, the end-of-stream flag
// is set, the checksum made anew; the file ends after it. A page that ends
// the stream already belongs to a finished file, which is left as it is
// with whatever follows it.
RepairResult EndAtPage(RecordingFile& file, const PageSpot& spot) {
  BYTE* bytes = new (std::nothrow) BYTE[spot.size];
  if (!bytes)
    return RepairResult::kUnreachable;
  if (!file.ReadAt(spot.offset, bytes, spot.size)) {
    delete[] bytes;
    return RepairResult::kUnreachable;
  }
  const DWORD segments = bytes[kOggSegmentsOffset];
  const BYTE* lacing = bytes + kOggHeaderBytes;
  DWORD kept = segments;
  while (kept > 0 && lacing[kept - 1] == kLacingContinues)
    --kept;
  DWORD bodyBytes = 0;
  for (DWORD i = 0; i < kept; ++i)
    bodyBytes += lacing[i];
  const bool ended = kept == segments && (bytes[kOggFlagsOffset] & kOggEndOfStream);
  RepairResult result = RepairResult::kRecording;
  if (!ended) {
    const DWORD headerBytes = kOggHeaderBytes + kept;
    std::memmove(bytes + headerBytes, bytes + kOggHeaderBytes + segments, bodyBytes);
    bytes[kOggSegmentsOffset] = static_cast<BYTE>(kept);
    bytes[kOggFlagsOffset] |= kOggEndOfStream;
    ogg_page page = {bytes, static_cast<long>(headerBytes), bytes + headerBytes, static_cast<long>(bodyBytes)};
    ogg_page_checksum_set(&page);
    const DWORD pageBytes = headerBytes + bodyBytes;
    if (!file.WriteAt(spot.offset, bytes, pageBytes) || !file.CutAt(spot.offset + pageBytes))
      result = RepairResult::kUnreachable;
  }
  delete[] bytes;
  return result;
}

// Header pages carry granule position 0; audio begins after them.
RepairResult RepairOgg(RecordingFile& file, DWORD fileSize) {
  PageSpot last;
  bool readFailed = false;
  const bool found = FindLastGranulePage(file, fileSize, &last, &readFailed);
  if (readFailed)
    return RepairResult::kUnreachable;
  if (!found || last.granule <= 0)
    return RepairResult::kNoAudio;
  return EndAtPage(file, last);
}

// A file begun with one of the magics but too short to hold more than it.
bool StartsAs(const BYTE* bytes, DWORD length, const char* magic) {
  const DWORD magicLength = static_cast<DWORD>(std::strlen(magic));
  return std::memcmp(bytes, magic, length < magicLength ? length : magicLength) == 0;
}

}  // namespace

RepairResult RepairRecording(const WCHAR* path, const FileIdentity* identity) {
  RecordingFile file(path);
  DWORD size = 0;
  if (!file.IsOpen())
    return RepairResult::kUnreachable;
  // Held without sharing, the file can be neither renamed nor replaced
  // now: what the path names is what was opened.
  if (identity && !StillSameFile(path, *identity))
    return RepairResult::kNotTheSameFile;
  bool beyond = false;
  if (!file.Size(&size, &beyond))
    return RepairResult::kUnreachable;
  if (beyond)
    return RepairResult::kRecording;  // beyond what a recording reaches: left as it is
  if (size == 0)
    return RepairResult::kNoAudio;
  BYTE start[kRiffHeaderBytes] = {};
  const DWORD length = size < kRiffHeaderBytes ? size : kRiffHeaderBytes;
  if (!file.ReadAt(0, start, length))
    return RepairResult::kUnreachable;
  if (StartsAs(start, length, "RIFF") && (length < kRiffHeaderBytes || std::memcmp(start + 8, "WAVE", 4) == 0))
    return length < kRiffHeaderBytes ? RepairResult::kNoAudio : RepairWav(file, size);
  if (StartsAs(start, length, "OggS"))
    return RepairOgg(file, size);
  return RepairResult::kRecording;
}

RepairResult SettleRecording(const WCHAR* path, const FileIdentity* identity) {
  const RepairResult result = RepairRecording(path, identity);
  if (result != RepairResult::kRecording && result != RepairResult::kNoAudio)
    return result;
  if (identity && !StillSameFile(path, *identity))
    return RepairResult::kNotTheSameFile;
  if (result == RepairResult::kRecording && !SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL))
    return RepairResult::kUnreachable;
  if (result == RepairResult::kNoAudio && !DeleteFileW(path))
    return RepairResult::kUnreachable;
  return result;
}
