// File times: FILETIME counts 100 ns units since 1601-01-01 UTC.

#include "file/file_private.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

namespace platform {

namespace {

// Converts between FILETIME and the host's timespec and gathers the access, write and creation
// times of an entry. The readers start from the host's access and modification times, with
// creation provisionally set to the write time. Creation is then taken from the first source that
// answers: the extended attribute written by StoreCreationTime, the host's birth time from statx,
// or the modification time. ReadTimesOfOpenFile tries to get everything from one statx call and
// falls back on fstat with TimesOfOpenFile.
constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
constexpr long long kUnitsPerSecond = 10000000LL;
constexpr long long kNanosecondsPerUnit = 100;
constexpr const char* kCreatedName = "user.vocel.created";

FILETIME FromUnits(unsigned long long units) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(units);
  time.dwHighDateTime = static_cast<DWORD>(units >> 32);
  return time;
}

unsigned long long UnitsOf(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The length is the result of the attribute read, so a failed read (-1) and a value of another
// size are both refused, and created then keeps what it held.
bool DecodeCreated(const unsigned char (&bytes)[8], ssize_t length, FILETIME* created) {
  if (length != 8)
    return false;
  unsigned long long units = 0;
  // Runs from the last byte down so that bytes[0] ends up lowest: 01 02 followed by six zero bytes
  // gives 0x0201, or 513 units.
  for (int i = 7; i >= 0; --i)
    units = (units << 8) | bytes[i];
  *created = FromUnits(units);
  return true;
}

FILETIME BirthOr(const struct statx& extended, bool haveExtended, const struct stat& info) {
  // A successful statx may still lack a birth time, which only the mask tells. When haveExtended
  // is false, extended was never filled in and must not be read.
  if (haveExtended && (extended.stx_mask & STATX_BTIME)) {
    struct timespec birth = {static_cast<time_t>(extended.stx_btime.tv_sec),
                             static_cast<long>(extended.stx_btime.tv_nsec)};
    return FileTimeFromTimespec(birth);
  }
  return FileTimeFromTimespec(info.st_mtim);
}

struct timespec TimespecOf(const struct statx_timestamp& time) {
  return {static_cast<time_t>(time.tv_sec), static_cast<long>(time.tv_nsec)};
}

EntryTimes BaseTimes(const struct stat& info) {
  EntryTimes times;
  times.accessed = FileTimeFromTimespec(info.st_atim);
  times.written = FileTimeFromTimespec(info.st_mtim);
  times.created = times.written;
  return times;
}

}  // namespace

FILETIME FileTimeFromTimespec(const struct timespec& time) {
  // Nanoseconds are cut to whole units: 1970-01-01 plus 250 ns gives 116444736000000002. Times
  // before 1601 would be negative and become 0.
  long long units = (static_cast<long long>(time.tv_sec) + kSecondsFrom1601To1970) * kUnitsPerSecond +
                    time.tv_nsec / kNanosecondsPerUnit;
  return FromUnits(units < 0 ? 0 : static_cast<unsigned long long>(units));
}

struct timespec TimespecFromFileTime(const FILETIME& time) {
  unsigned long long units = UnitsOf(time);
  struct timespec result;
  // The quotient turns signed before the subtraction, so times before 1970 give negative seconds;
  // the remainder keeps tv_nsec between 0 and 999999900.
  result.tv_sec = static_cast<time_t>(static_cast<long long>(units / kUnitsPerSecond) - kSecondsFrom1601To1970);
  result.tv_nsec = static_cast<long>((units % kUnitsPerSecond) * kNanosecondsPerUnit);
  return result;
}

EntryTimes TimesOf(const MappedPath& mapped) {
  EntryTimes times = BaseTimes(mapped.info);
  unsigned char bytes[8];
  if (DecodeCreated(bytes, GetEntryAttribute(mapped, kCreatedName, bytes, sizeof bytes), &times.created))
    return times;
  struct statx extended;
  // With an open link target the descriptor itself is asked, through an empty path; otherwise the
  // name is looked up in its parent folder without following a symbolic link.
  bool haveExtended = mapped.linkTarget.IsOpen()
                          ? statx(mapped.linkTarget.Get(), "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0
                          : statx(mapped.parent.Get(), mapped.hostName.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME,
                                  &extended) == 0;
  times.created = BirthOr(extended, haveExtended, mapped.info);
  return times;
}

EntryTimes TimesOfOpenFile(int fd, const struct stat& info) {
  EntryTimes times = BaseTimes(info);
  unsigned char bytes[8];
  if (DecodeCreated(bytes, fgetxattr(fd, kCreatedName, bytes, sizeof bytes), &times.created))
    return times;
  struct statx extended;
  bool haveExtended = statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0;
  times.created = BirthOr(extended, haveExtended, info);
  return times;
}

// Passing null for facts asks for times only. When statx answers, facts receives just size, inode,
// link count, device and the two times, with its other fields zero; the fstat fallback fills the
// whole structure.
bool ReadTimesOfOpenFile(int fd, EntryTimes* times, struct stat* facts) {
  constexpr unsigned kBaseTimes = STATX_ATIME | STATX_MTIME;
  constexpr unsigned kFacts = STATX_SIZE | STATX_INO | STATX_NLINK;
  const unsigned wanted = kBaseTimes | (facts ? kFacts : 0);
  struct statx extended;
  // The birth time is requested but not demanded, since BirthOr copes without it. Any other
  // missing field sends the call to fstat.
  if (statx(fd, "", AT_EMPTY_PATH, wanted | STATX_BTIME, &extended) != 0 ||
      (extended.stx_mask & wanted) != wanted) {
    struct stat info;
    if (fstat(fd, &info) != 0)
      return false;
    *times = TimesOfOpenFile(fd, info);
    if (facts)
      *facts = info;
    return true;
  }
  struct stat info = {};
  info.st_atim = TimespecOf(extended.stx_atime);
  info.st_mtim = TimespecOf(extended.stx_mtime);
  if (facts) {
    *facts = info;
    facts->st_size = static_cast<off_t>(extended.stx_size);
    facts->st_ino = static_cast<ino_t>(extended.stx_ino);
    facts->st_nlink = static_cast<nlink_t>(extended.stx_nlink);
    facts->st_dev = makedev(extended.stx_dev_major, extended.stx_dev_minor);
  }
  *times = BaseTimes(info);
  unsigned char bytes[8];
  if (!DecodeCreated(bytes, fgetxattr(fd, kCreatedName, bytes, sizeof bytes), &times->created))
    times->created = BirthOr(extended, true, info);
  return true;
}

// Stores the lowest byte first, whatever the host's byte order, as DecodeCreated expects. Flags of
// 0 let the call create the attribute or replace an existing one.
bool StoreCreationTime(int fd, const FILETIME& created) {
  unsigned long long units = UnitsOf(created);
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<unsigned char>(units >> (8 * i));
  return fsetxattr(fd, kCreatedName, bytes, sizeof bytes, 0) == 0;
}

}  // namespace platform
