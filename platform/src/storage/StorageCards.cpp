// Storage cards: top-level folders of the device file system marked with
// the card attribute, moved aside to <root>/cards/ while removed. A size
// limit rides on the card folder as an extended attribute, so it follows
// the card in and out.

#include "storage/StorageCards.h"

#include "device/RootFiles.h"
#include "file/NameCompare.h"
#include "file/PathMap.h"
#include "file/file_private.h"
#include "text/Utf.h"

#include <vocel/cards.h>
#include <vocel/device.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kSizeAttribute[] = "user.vocel.cardsize";
constexpr char kMountAttribute[] = "user.vocel.cardmount";
constexpr size_t kMaxCardName = 64;
// Card trees are shallow; a deeper one is not walked further (its files
// then count as free space, never as a crash).
constexpr int kMaxWalkDepth = 64;

// Cards taken out wait in <root>/cards; inserted ones are folders of fs/.
constexpr char kCardStoreName[] = "cards";
constexpr char kFileSystemName[] = "fs";

bool IsCardNameChar(char16_t c) {
  if (c < 0x20)
    return false;
  return !std::strchr("\\/<>:\"|?*", c < 0x80 ? static_cast<char>(c) : 'a');
}

bool IsValidCardName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxCardName || name == u"." || name == u"..")
    return false;
  if (name.front() == u' ' || name.back() == u' ' || name.back() == u'.')
    return false;
  return std::all_of(name.begin(), name.end(), IsCardNameChar);
}

bool Fail(const std::string& text, std::string* error) {
  if (error)
    *error = text;
  return false;
}

bool FailErrno(const std::string& what, std::string* error) {
  return Fail(what + ": " + std::strerror(errno), error);
}

void StoreLittleEndian(unsigned long long value, unsigned char (&bytes)[8]) {
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

unsigned long long LoadLittleEndian(const unsigned char (&bytes)[8]) {
  unsigned long long value = 0;
  for (int i = 7; i >= 0; --i)
    value = (value << 8) | bytes[i];
  return value;
}

bool WriteSizeLimit(int cardFolder, unsigned long long limit) {
  if (limit == 0)
    return fremovexattr(cardFolder, kSizeAttribute) == 0 || errno == ENODATA;
  unsigned char bytes[8];
  StoreLittleEndian(limit, bytes);
  return fsetxattr(cardFolder, kSizeAttribute, bytes, sizeof bytes, 0) == 0;
}

// Never 0 (the identity of cards marked before identities existed): from
// the kernel's generator, or else from the clock and the process.
unsigned long long NewMountId() {
  unsigned long long id = 0;
  if (getrandom(&id, sizeof id, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof id)) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    id = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + static_cast<unsigned long long>(now.tv_nsec);
    id ^= static_cast<unsigned long long>(getpid()) << 40;
  }
  return id ? id : 1;
}

bool WriteMountId(int cardFolder) {
  unsigned char bytes[8];
  StoreLittleEndian(NewMountId(), bytes);
  return fsetxattr(cardFolder, kMountAttribute, bytes, sizeof bytes, 0) == 0;
}

// The sizes of the files below the folder open as folder (closed here),
// walked through descriptors so that no link leads elsewhere.
unsigned long long SumFileSizes(int folder, int depth) {
  DIR* dir = fdopendir(folder);
  if (!dir) {
    close(folder);
    return 0;
  }
  unsigned long long total = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
      continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISREG(info.st_mode)) {
      total += static_cast<unsigned long long>(info.st_size);
    } else if (S_ISDIR(info.st_mode) && depth < kMaxWalkDepth) {
      int child = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0)
        total += SumFileSizes(child, depth + 1);
    }
  }
  closedir(dir);
  return total;
}

// Marks a folder that has just become the card's folder in "\"; a new
// identity is written last, so that whoever sees it sees a whole card. A
// card inserted already keeps its identity (only its limit changes).
bool MountCard(const std::string& cardFolder, unsigned long long sizeLimit, bool inserted, std::string* error) {
  DWORD code = ERROR_SUCCESS;
  HostFd folder(OpenCardFolder(cardFolder));
  if (!folder.IsOpen())
    return FailErrno("cannot open " + cardFolder, error);
  DWORD attributes = ReadStoredAttributes(folder.Get()) | FILE_ATTRIBUTE_TEMPORARY;
  if (!WriteStoredAttributes(folder.Get(), attributes, &code) || !WriteSizeLimit(folder.Get(), sizeLimit) ||
      (inserted && !WriteMountId(folder.Get())))
    return FailErrno("cannot mark " + cardFolder + " as a card", error);
  return true;
}

}  // namespace

int OpenCardFolder(const std::string& hostPath) {
  std::string relative;
  if (!RootRelativePath(hostPath, &relative)) {
    errno = ENOENT;
    return -1;
  }
  return OpenRootFolder(relative, false);
}

bool IsCardFolder(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos || hostPath.compare(0, slash, device::FileSystemRoot()) != 0 ||
      slash != device::FileSystemRoot().size())
    return false;
  // Most paths lie on no card: the entry's own word says so in one call.
  // A card's mark is then confirmed through the folder's descriptor.
  if (!(ReadStoredAttributesOfTopLevel(hostPath) & FILE_ATTRIBUTE_TEMPORARY))
    return false;
  HostFd folder(OpenCardFolder(hostPath));
  return folder.IsOpen() && (ReadStoredAttributes(folder.Get()) & FILE_ATTRIBUTE_TEMPORARY) != 0;
}

bool CardFolderOf(const std::string& hostPath, std::string* cardFolder) {
  const std::string root = device::FileSystemRoot() + "/";
  if (hostPath.size() <= root.size() || hostPath.compare(0, root.size(), root) != 0)
    return false;
  size_t end = hostPath.find('/', root.size());
  std::string candidate = end == std::string::npos ? hostPath : hostPath.substr(0, end);
  if (!IsCardFolder(candidate))
    return false;
  *cardFolder = candidate;
  return true;
}

unsigned long long CardSizeLimit(const std::string& cardFolder) {
  HostFd folder(OpenCardFolder(cardFolder));
  unsigned char bytes[8];
  if (!folder.IsOpen() || fgetxattr(folder.Get(), kSizeAttribute, bytes, sizeof bytes) != sizeof bytes)
    return 0;
  return LoadLittleEndian(bytes);
}

bool CardMountId(const std::string& cardFolder, unsigned long long* mountId) {
  unsigned char bytes[8];
  HostFd folder(OpenCardFolder(cardFolder));
  ssize_t length = folder.IsOpen() ? fgetxattr(folder.Get(), kMountAttribute, bytes, sizeof bytes) : -1;
  if (length == static_cast<ssize_t>(sizeof bytes)) {
    *mountId = LoadLittleEndian(bytes);
    return true;
  }
  // A card marked before identities existed counts as identity 0 while it
  // stays in; anything else there is no card (any more).
  *mountId = 0;
  return length < 0 && errno == ENODATA && IsCardFolder(cardFolder);
}

bool CardStillInserted(const std::string& cardFolder, unsigned long long mountId) {
  unsigned long long now = 0;
  return CardMountId(cardFolder, &now) && now == mountId;
}

unsigned long long TreeBytes(const std::string& folder) {
  int opened = OpenCardFolder(folder);
  return opened >= 0 ? SumFileSizes(opened, 0) : 0;
}

unsigned long long RoomOnCard(const std::string& hostPath) {
  std::string cardFolder;
  if (!CardFolderOf(hostPath, &cardFolder))
    return kNoCardLimit;
  unsigned long long limit = CardSizeLimit(cardFolder);
  if (limit == 0)
    return kNoCardLimit;
  unsigned long long used = TreeBytes(cardFolder);
  return used >= limit ? 0 : limit - used;
}

unsigned long long BytesThatFit(const std::string& hostPath, unsigned long long fileSize,
                                unsigned long long position, unsigned long long count) {
  unsigned long long end = position + count;
  if (end <= fileSize)
    return count;
  unsigned long long room = RoomOnCard(hostPath);
  unsigned long long growth = end - fileSize;
  if (growth <= room)
    return count;
  unsigned long long over = growth - room;
  return over < count ? count - over : 0;
}

bool FitsOnCard(const std::string& target, unsigned long long size) {
  unsigned long long room = RoomOnCard(target);
  return room == kNoCardLimit || size <= room;
}

std::vector<std::string> CardFolderNames() {
  const std::string root = device::FileSystemRoot();
  std::vector<std::string> names;
  DIR* dir = opendir(root.c_str());
  if (!dir)
    return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && IsCardFolder(root + "/" + name))
      names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform

namespace device {

using namespace platform;

bool InsertCard(const std::u16string& name, unsigned long long sizeLimit, std::string* error) {
  if (!IsValidCardName(name))
    return Fail("\"" + ToUtf8(name) + "\" cannot name a card", error);
  const std::string root = FileSystemRoot();
  HostFd fs(OpenRootFolder(kFileSystemName, true));
  HostFd store(OpenRootFolder(kCardStoreName, true));
  if (!fs.IsOpen() || !store.IsOpen())
    return FailErrno("cannot create the device root " + Root(), error);
  std::string present;
  if (FindEntryWithoutCase(fs.Get(), name, &present)) {
    if (!IsCardFolder(root + "/" + present))
      return Fail("\"\\" + present + "\" exists and is no card", error);
    return MountCard(root + "/" + present, sizeLimit, false, error);  // a new limit for an inserted card
  }
  std::string folderName;
  if (FindEntryWithoutCase(store.Get(), name, &folderName)) {
    if (renameat(store.Get(), folderName.c_str(), fs.Get(), folderName.c_str()) != 0)
      return FailErrno("cannot insert the card " + folderName, error);
  } else {
    folderName = ToUtf8(name);
    if (mkdirat(fs.Get(), folderName.c_str(), 0755) != 0)
      return FailErrno("cannot create the card " + root + "/" + folderName, error);
  }
  if (MountCard(root + "/" + folderName, sizeLimit, true, error))
    return true;
  renameat(fs.Get(), folderName.c_str(), store.Get(), folderName.c_str());
  return false;
}

bool RemoveCard(const std::u16string& name, std::string* error) {
  const std::string root = FileSystemRoot();
  HostFd fs(OpenRootFolder(kFileSystemName, false));
  std::string present;
  if (!fs.IsOpen() || !FindEntryWithoutCase(fs.Get(), name, &present) || !IsCardFolder(root + "/" + present))
    return Fail("no card \"" + ToUtf8(name) + "\" is inserted", error);
  HostFd store(OpenRootFolder(kCardStoreName, true));
  if (!store.IsOpen())
    return FailErrno("cannot create " + Root() + "/" + kCardStoreName, error);
  // A card's folder only moves: open files on it fail from now on (their
  // card's identity is gone) and listings lose their way, as they do when a
  // real card is pulled.
  if (renameat(fs.Get(), present.c_str(), store.Get(), present.c_str()) != 0)
    return FailErrno("cannot remove the card " + present, error);
  return true;
}

std::vector<CardInfo> InsertedCards() {
  std::vector<CardInfo> cards;
  for (const std::string& name : CardFolderNames())
    cards.push_back({FromUtf8(name), CardSizeLimit(FileSystemRoot() + "/" + name)});
  return cards;
}

bool ParseCardSize(const std::string& text, unsigned long long* bytes) {
  size_t digits = 0;
  unsigned long long value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    if (value > (~0ull - 9) / 10)
      return false;
    value = value * 10 + static_cast<unsigned>(text[digits++] - '0');
  }
  if (digits == 0 || value == 0 || text.size() > digits + 1)
    return false;
  int shift = 0;
  if (text.size() == digits + 1) {
    switch (text[digits]) {
      case 'k': case 'K': shift = 10; break;
      case 'm': case 'M': shift = 20; break;
      case 'g': case 'G': shift = 30; break;
      default: return false;
    }
  }
  if (value > (~0ull >> shift))
    return false;
  *bytes = value << shift;
  return true;
}

bool ApplyCardSetting(const std::string& setting, std::string* error) {
  std::vector<std::u16string> wanted;
  std::vector<unsigned long long> limits;
  size_t start = 0;
  while (start <= setting.size()) {
    size_t end = setting.find(';', start);
    std::string item = setting.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? setting.size() + 1 : end + 1;
    if (item.empty())
      continue;
    size_t colon = item.find(':');
    unsigned long long limit = 0;
    if (colon != std::string::npos && !ParseCardSize(item.substr(colon + 1), &limit))
      return Fail("bad card size in \"" + item + "\"", error);
    wanted.push_back(FromUtf8(item.substr(0, colon)));
    limits.push_back(limit);
  }
  for (const CardInfo& card : InsertedCards()) {
    bool keep = std::any_of(wanted.begin(), wanted.end(),
                            [&](const std::u16string& name) { return NamesEqual(name, card.name); });
    if (!keep && !RemoveCard(card.name, error))
      return false;
  }
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (!InsertCard(wanted[i], limits[i], error))
      return false;
  }
  return true;
}

}  // namespace device
