// Notes of running programs: <run>/notes/<hex of the name>, one binary
// record each (a header, then the text without its NUL). Written under a
// temporary name and renamed into place, so a reader sees a whole note or
// none; writers and removers take the folder's lock, so a removal that
// checked the note is its own never removes one written meanwhile. A writer
// also removes the temporaries that writers killed before their rename left.

#include <vocel/instancenote.h>

#include "device/HostFile.h"
#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "ipc/RunFiles.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::HostFd;

constexpr char kNotesFolder[] = "notes";
constexpr char kMagic[8] = {'V', 'N', 'O', 'T', 'E', '0', '0', '1'};
constexpr unsigned kMaxTextChars = 1024;

struct NoteHeader {
  char magic[8];
  unsigned processId;
  unsigned textChars;
  device::RegistryStamp stamp;
};

struct Note {
  unsigned processId = 0;
  device::RegistryStamp stamp;
  std::u16string text;
};

// Anything longer is no note.
constexpr size_t kMaxNoteBytes = sizeof(NoteHeader) + kMaxTextChars * sizeof(WCHAR);

// A note is taken only when its size is exactly what its header says and
// its text holds no NUL.
bool ParseNote(const std::string& bytes, Note* note) {
  NoteHeader header;
  if (bytes.size() < sizeof header)
    return false;
  memcpy(&header, bytes.data(), sizeof header);
  if (memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.textChars > kMaxTextChars ||
      bytes.size() != sizeof header + header.textChars * sizeof(WCHAR))
    return false;
  note->processId = header.processId;
  note->stamp = header.stamp;
  note->text.resize(header.textChars);
  memcpy(note->text.data(), bytes.data() + sizeof header, header.textChars * sizeof(WCHAR));
  return note->text.find(u'\0') == std::u16string::npos;
}

bool ReadNote(int folder, const std::string& stem, Note* note) {
  std::string bytes;
  return device::ReadSmallFileIn(folder, stem, kMaxNoteBytes, &bytes) && ParseNote(bytes, note);
}

std::string NoteBytes(const WCHAR* text, const device::RegistryStamp& stamp) {
  NoteHeader header;
  memcpy(header.magic, kMagic, sizeof kMagic);
  header.processId = static_cast<unsigned>(getpid());
  header.textChars = static_cast<unsigned>(std::char_traits<char16_t>::length(text));
  header.stamp = stamp;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(text), header.textChars * sizeof(WCHAR));
  return bytes;
}

// A note's name as RunFileStem spells it: lower-case hex, two digits a byte.
bool IsNoteStem(const std::string& stem) {
  return !stem.empty() && stem.size() % 2 == 0 &&
         stem.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool ProcessRuns(pid_t process) {
  return kill(process, 0) == 0 || errno != ESRCH;
}

// A note's temporary whose writer died between making it and renaming it
// into place. Asked only under the folder's lock, which every writer holds
// from making its temporary until it is renamed or removed: none is being
// written then. Besides, the process its name gives must be gone, and it
// must be a plain file of this user's, under a name only a note's writer
// makes.
bool IsAbandonedTemporary(int folder, const std::string& name) {
  std::string stem;
  pid_t writer;
  struct stat status;
  return platform::ParseTemporaryName(name, &stem, &writer) && IsNoteStem(stem) && !ProcessRuns(writer) &&
         fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
         status.st_uid == getuid();
}

// Removes what writers that died left in the locked notes folder.
void SweepAbandonedTemporaries(int folder) {
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listing < 0 ? nullptr : fdopendir(listing);
  if (!entries) {
    if (listing >= 0)
      close(listing);
    return;
  }
  std::vector<std::string> abandoned;
  while (const dirent* entry = readdir(entries)) {
    if (IsAbandonedTemporary(folder, entry->d_name))
      abandoned.push_back(entry->d_name);
  }
  closedir(entries);
  for (const std::string& name : abandoned)
    unlinkat(folder, name.c_str(), 0);
}

// The notes' folder, locked for writing when lock is set.
int OpenNotesFolder(bool lock) {
  HostFd folder(platform::OpenRunSubfolder(kNotesFolder));
  if (!folder.IsOpen() || (lock && platform::ipc::LockRetrying(folder.Get(), LOCK_EX) != 0))
    return -1;
  return folder.Release();
}

}  // namespace

namespace device {

bool PublishInstanceNote(const WCHAR* name, const WCHAR* text, const RegistryStamp& readAfter) {
  std::string stem;
  if (!text || std::char_traits<char16_t>::length(text) > kMaxTextChars || !platform::ipc::RunFileStem(name, &stem))
    return false;
  HostFd folder(OpenNotesFolder(true));
  if (!folder.IsOpen())
    return false;
  SweepAbandonedTemporaries(folder.Get());
  return ReplaceFileIn(folder.Get(), stem, NoteBytes(text, readAfter), 0600);
}

bool ReadInstanceNote(const WCHAR* name, WCHAR* text, int textChars) {
  if (!text || textChars < 1)
    return false;
  text[0] = 0;
  std::string stem;
  Note note;
  if (!platform::ipc::RunFileStem(name, &stem))
    return false;
  HostFd folder(OpenNotesFolder(false));
  if (!folder.IsOpen() || !ReadNote(folder.Get(), stem, &note) || note.text.empty() ||
      note.text.size() >= static_cast<size_t>(textChars) || !RegistryStampHolds(note.stamp))
    return false;
  memcpy(text, note.text.c_str(), (note.text.size() + 1) * sizeof(WCHAR));
  return true;
}

void WithdrawInstanceNote(const WCHAR* name, const WCHAR* text) {
  std::string stem;
  if (!text || !platform::ipc::RunFileStem(name, &stem))
    return;
  HostFd folder(OpenNotesFolder(true));
  Note note;
  if (folder.IsOpen() && ReadNote(folder.Get(), stem, &note) && note.processId == static_cast<unsigned>(getpid()) &&
      note.text == text)
    unlinkat(folder.Get(), stem.c_str(), 0);
}

}  // namespace device
