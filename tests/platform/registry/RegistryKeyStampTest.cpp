// A key's stamp holds until that key's values change or keys are deleted;
// a running program's note is read only while the stamp it carries holds,
// and only its own note is withdrawn by a process.

#include "file/HostFd.h"
#include "registry/RegistryStamp.h"

#include <gtest/gtest.h>
#include <vocel/device.h>
#include <vocel/instancenote.h>
#include <vocel/registry.h>
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const WCHAR kKeyPath[] = u"Software\\RegistryKeyStamp";
const WCHAR kOtherPath[] = u"Software\\KeyStampOther";
const WCHAR kNoteName[] = u"\\Software\\RegistryKeyStamp";

class RegistryKeyStamp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, 0, nullptr, &m_key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOtherPath, 0, nullptr, 0, 0, nullptr, &m_other, nullptr));
    SetText(m_key, u"AppID", u"First");
  }
  void TearDown() override {
    RegCloseKey(m_key);
    RegCloseKey(m_other);
    device::WithdrawInstanceNote(kNoteName, u"First");
  }

  static void SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
    const DWORD size = static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size));
  }

  static std::u16string ReadNote() {
    WCHAR text[16] = {u'#'};
    return device::ReadInstanceNote(kNoteName, text, 16) ? text : u"(none)";
  }

  HKEY m_key = nullptr;
  HKEY m_other = nullptr;
};

TEST_F(RegistryKeyStamp, HoldsUntilTheKeysValuesChangeOrKeysAreDeleted) {
  struct Change {
    const char* name;
    void (*make)(HKEY key, HKEY other);
    bool holds;
  };
  const Change changes[] = {
      {"a read", [](HKEY key, HKEY) { RegQueryValueExW(key, u"AppID", nullptr, nullptr, nullptr, nullptr); }, true},
      {"another key's value", [](HKEY, HKEY other) { SetText(other, u"AppID", u"Other"); }, true},
      {"a subkey made", [](HKEY key, HKEY) {
         HKEY sub;
         RegCreateKeyExW(key, u"Sub", 0, nullptr, 0, 0, nullptr, &sub, nullptr);
         RegCloseKey(sub);
       }, true},
      {"its value set again", [](HKEY key, HKEY) { SetText(key, u"AppID", u"First"); }, false},
      {"another of its values", [](HKEY key, HKEY) { SetText(key, u"Title", u"T"); }, false},
      {"a value deleted", [](HKEY key, HKEY) { RegDeleteValueW(key, u"Title"); }, false},
      {"another key deleted", [](HKEY, HKEY) { RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\KeyStampGone"); }, false},
  };
  for (const Change& change : changes) {
    HKEY gone;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\KeyStampGone", 0, nullptr, 0, 0, nullptr,
                                             &gone, nullptr));
    RegCloseKey(gone);
    SetText(m_key, u"Title", u"T");
    device::RegistryStamp stamp;
    ASSERT_TRUE(device::ReadKeyStamp(m_key, &stamp)) << change.name;
    EXPECT_TRUE(device::RegistryStampHolds(stamp)) << change.name;
    change.make(m_key, m_other);
    EXPECT_EQ(device::RegistryStampHolds(stamp), change.holds) << change.name;
  }
}

// The files that keep the registry's write counts.
size_t CountFiles() {
  std::error_code error;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(device::RunFolder() + "/registry-counts", error)) {
    (void)entry;
    ++files;
  }
  return files;
}

// A key whose values were never written has a stamp too, and taking it
// makes no file; its first write ends it, like any later one.
TEST_F(RegistryKeyStamp, KeyNeverWrittenHasAStampWithoutAFileThatItsFirstWriteEnds) {
  HKEY fresh;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\KeyStampFresh", 0, nullptr, 0, 0, nullptr,
                                           &fresh, nullptr));
  const size_t files = CountFiles();
  device::RegistryStamp stamp;
  ASSERT_TRUE(device::ReadKeyStamp(fresh, &stamp));
  EXPECT_EQ(CountFiles(), files) << "a read makes no file";
  EXPECT_TRUE(device::RegistryStampHolds(stamp));
  EXPECT_EQ(CountFiles(), files);
  SetText(fresh, u"AppID", u"Fresh");
  EXPECT_FALSE(device::RegistryStampHolds(stamp)) << "the first write";
  ASSERT_TRUE(device::ReadKeyStamp(fresh, &stamp));
  EXPECT_TRUE(device::RegistryStampHolds(stamp));
  SetText(fresh, u"AppID", u"Again");
  EXPECT_FALSE(device::RegistryStampHolds(stamp)) << "a later write";
  RegCloseKey(fresh);
}

// A resource limit of this process, lowered for a scope.
class LimitScope {
 public:
  LimitScope(int resource, rlim_t limit) : m_resource(resource) {
    getrlimit(resource, &m_saved);
    struct rlimit lowered = m_saved;
    lowered.rlim_cur = std::min(limit, m_saved.rlim_max);
    setrlimit(resource, &lowered);
  }
  ~LimitScope() { setrlimit(m_resource, &m_saved); }

 private:
  int m_resource;
  struct rlimit m_saved;
};

std::string CountsFolder() {
  return device::RunFolder() + "/registry-counts";
}

std::u16string ReadText(HKEY key, const WCHAR* name) {
  WCHAR text[32] = {};
  DWORD size = sizeof text - sizeof(WCHAR);
  return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS
             ? text
             : u"(none)";
}

// A write whose count cannot be kept is either not made at all (answered
// as an error, the stored value unchanged) or leaves no stamp taken before
// it holding; a write answered as a success leaves none holding.
TEST_F(RegistryKeyStamp, WriteWhoseCountCannotBeKeptIsNotAnsweredAsASuccess) {
  // A count file that a byte more would take past the size limit set below.
  const auto atSizeLimit = [](const std::string& count) {
    ASSERT_EQ(truncate(count.c_str(), off_t(1) << 30), 0);
  };
  // Something of this process's in the place of the count's replacement.
  const auto noReplacement = [](const std::string& count) {
    ASSERT_TRUE(std::filesystem::create_directory(count + "." + std::to_string(getpid())));
  };
  struct Fault {
    const char* name;
    bool writtenBefore;                            // the key's values were written once already
    std::function<void(const std::string&)> make;  // given the count file's host path
    bool noDescriptorLeft;                         // while the write is made
    LONG result;
    bool committed;
  };
  const Fault faults[] = {
      // The counts folder is opened anew (it was removed), with no
      // descriptor left: the write is not made.
      {"no descriptor for the count", false, [](const std::string&) { std::filesystem::remove_all(CountsFolder()); },
       true, ERROR_CANTWRITE, false},
      {"count cannot grow; replaced", true, atSizeLimit, false, ERROR_SUCCESS, true},
      {"a link in the count's place", true,
       [](const std::string& count) {
         std::filesystem::remove(count);
         std::filesystem::create_symlink("elsewhere", count);
       },
       false, ERROR_SUCCESS, true},
      // Nothing can mark the count: the value is written, but the write is
      // not answered as a success.
      {"count cannot grow nor be replaced", true,
       [&](const std::string& count) {
         atSizeLimit(count);
         noReplacement(count);
       },
       false, ERROR_CANTWRITE, true},
  };
  int index = 0;
  for (const Fault& fault : faults) {
    const std::u16string path = u"Software\\KeyStampFault" + std::u16string(1, u'0' + index++);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr));
    device::RegistryStamp neverWritten;
    ASSERT_TRUE(device::ReadKeyStamp(key, &neverWritten)) << fault.name;
    if (fault.writtenBefore)
      SetText(key, u"AppID", u"Old");
    const std::string count = CountsFolder() + "/" + std::to_string(neverWritten.key);
    fault.make(count);
    device::RegistryStamp latest;
    const bool stamped = device::ReadKeyStamp(key, &latest);  // not while a link stands for the count
    const std::u16string before = ReadText(key, u"AppID");
    LONG result;
    {
      void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
      int probe = dup(0);
      close(probe);
      LimitScope descriptors(RLIMIT_NOFILE, fault.noDescriptorLeft ? static_cast<rlim_t>(probe) : RLIM_INFINITY);
      LimitScope fileSize(RLIMIT_FSIZE, off_t(1) << 29);
      const WCHAR text[] = u"New";
      result = RegSetValueExW(key, u"AppID", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
      signal(SIGXFSZ, savedHandler);
    }
    EXPECT_EQ(result, fault.result) << fault.name;
    EXPECT_EQ(ReadText(key, u"AppID"), fault.committed ? u"New" : before) << fault.name;
    if (fault.committed) {
      EXPECT_FALSE(device::RegistryStampHolds(neverWritten)) << fault.name << ": the stamp of a key never written";
    }
    if (result == ERROR_SUCCESS && stamped) {
      EXPECT_FALSE(device::RegistryStampHolds(latest)) << fault.name << ": the stamp taken last";
    }
    RegCloseKey(key);
  }
}

// A spoiled count ends every stamp taken before, by a new file in its place
// or, when none can be made (a full disk), by growing the same one.
TEST_F(RegistryKeyStamp, SpoiledCountEndsEveryEarlierStamp) {
  for (const bool replaceable : {true, false}) {
    SetText(m_key, u"AppID", u"Counted");
    device::RegistryStamp stamp;
    ASSERT_TRUE(device::ReadKeyStamp(m_key, &stamp));
    const std::string name = std::to_string(stamp.key);
    const std::string replacement = CountsFolder() + "/" + name + "." + std::to_string(getpid());
    if (!replaceable) {
      ASSERT_TRUE(std::filesystem::create_directory(replacement));
    }
    platform::HostFd folder(open(CountsFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    platform::HostFd count(openat(folder.Get(), name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen() && count.IsOpen());
    EXPECT_TRUE(platform::SpoilCount(folder.Get(), name, count.Get())) << replaceable;
    EXPECT_FALSE(device::RegistryStampHolds(stamp)) << replaceable;
    EXPECT_EQ(std::filesystem::exists(CountsFolder() + "/" + name), true) << "a count is never removed";
    std::filesystem::remove(replacement);
  }
}

TEST_F(RegistryKeyStamp, ThisProcesssWritesAreCountedAndItsReadsAreNot) {
  const unsigned long long before = device::RegistryWritesOfThisProcess();
  RegQueryValueExW(m_key, u"AppID", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(device::RegistryWritesOfThisProcess(), before);
  SetText(m_other, u"AppID", u"Other");
  EXPECT_EQ(device::RegistryWritesOfThisProcess(), before + 1);
}

TEST_F(RegistryKeyStamp, RootsHaveNone) {
  device::RegistryStamp stamp;
  EXPECT_FALSE(device::ReadKeyStamp(HKEY_LOCAL_MACHINE, &stamp));
  EXPECT_FALSE(device::ReadKeyStamp(nullptr, &stamp));
}

TEST_F(RegistryKeyStamp, NoteIsReadWhileItsStampHolds) {
  device::RegistryStamp stamp;
  ASSERT_TRUE(device::ReadKeyStamp(m_key, &stamp));
  ASSERT_TRUE(device::PublishInstanceNote(kNoteName, u"First", stamp));
  EXPECT_EQ(ReadNote(), u"First");
  WCHAR small[5];
  EXPECT_FALSE(device::ReadInstanceNote(kNoteName, small, 5)) << "no room for the text and its NUL";
  EXPECT_EQ(small[0], 0);
  SetText(m_key, u"AppID", u"Second");
  EXPECT_EQ(ReadNote(), u"(none)") << "the key was written after the note was taken";
}

TEST_F(RegistryKeyStamp, NoteOfAnotherProcessIsNotWithdrawn) {
  device::RegistryStamp stamp;
  ASSERT_TRUE(device::ReadKeyStamp(m_key, &stamp));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    _exit(device::PublishInstanceNote(kNoteName, u"First", stamp) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  device::WithdrawInstanceNote(kNoteName, u"First");
  EXPECT_EQ(ReadNote(), u"First") << "another process's note stays";
  ASSERT_TRUE(device::PublishInstanceNote(kNoteName, u"First", stamp));
  device::WithdrawInstanceNote(kNoteName, u"Other");
  EXPECT_EQ(ReadNote(), u"First") << "a note with another text stays";
  device::WithdrawInstanceNote(kNoteName, u"First");
  EXPECT_EQ(ReadNote(), u"(none)");
}

}  // namespace
