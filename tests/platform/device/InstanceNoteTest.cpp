// Writing a running program's note sweeps the temporaries that writers
// killed before their rename left in the notes folder, and nothing else.

#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "ipc/RunFiles.h"

#include <gtest/gtest.h>
#include <vocel/device.h>
#include <vocel/instancenote.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const WCHAR kNoteName[] = u"\\Software\\InstanceNoteSweep";

std::string NotesFolder() {
  return device::RunFolder() + "/notes";
}

std::string StemOf(const WCHAR* name) {
  std::string stem;
  EXPECT_TRUE(platform::ipc::RunFileStem(name, &stem));
  return stem;
}

// The temporary a writer that is killed between making it and renaming it
// leaves: made by the platform's own calls in a child that then ends.
std::string LeftByAKilledWriter(const std::string& stem) {
  int channel[2];
  EXPECT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  if (child == 0) {
    platform::HostFd folder(platform::OpenRunSubfolder("notes"));
    const std::string name = platform::UniqueTemporaryName(stem);
    platform::HostFd made(platform::CreateFreshFile(folder.Get(), name, 0600));
    const bool written = made.IsOpen() && write(channel[1], name.data(), name.size()) == ssize_t(name.size());
    _exit(written ? 0 : 1);
  }
  close(channel[1]);
  char name[512];
  const ssize_t got = read(channel[0], name, sizeof name);
  close(channel[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return got > 0 ? std::string(name, static_cast<size_t>(got)) : std::string();
}

// A process id that no process has (one that ended and was waited for).
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0)
    _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

enum class Kind { File, Folder, Link };

TEST(InstanceNoteTemporaries, WritingANoteSweepsOnlyWhatKilledWritersLeft) {
  const WCHAR otherName[] = u"\\Software\\Other";
  ASSERT_TRUE(device::PublishInstanceNote(otherName, u"Other", device::RegistryStamp()));
  const std::string stem = StemOf(otherName);
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(getppid());
  struct Entry {
    std::string name;
    Kind kind;
    bool swept;
  };
  const Entry entries[] = {
      {LeftByAKilledWriter(stem), Kind::File, true},
      {LeftByAKilledWriter(StemOf(kNoteName)), Kind::File, true},
      {stem + "." + ended + ".9.new", Kind::File, true},
      {stem + "." + running + ".9.new", Kind::File, false},            // its writer may still run
      {stem + "." + std::to_string(getpid()) + ".9.new", Kind::File, false},
      {stem + "." + ended + ".10.new", Kind::Folder, false},
      {stem + "." + ended + ".11.new", Kind::Link, false},
      {stem, Kind::File, false},                                        // a note
      {stem + "." + ended + ".9.new.keep", Kind::File, false},
      {stem + "." + ended + ".new", Kind::File, false},
      {stem + "." + ended + ".09.new", Kind::File, false},
      {stem + ".0.9.new", Kind::File, false},
      {stem + ".x" + ended + ".9.new", Kind::File, false},
      {stem.substr(1) + "." + ended + ".9.new", Kind::File, false},     // no hex of whole bytes
      {"5C53." + ended + ".9.new", Kind::File, false},                  // upper case: not a note's
      {"notes." + ended + ".9.new", Kind::File, false},
      {"." + ended + ".9.new", Kind::File, false},
  };
  for (const Entry& entry : entries) {
    ASSERT_FALSE(entry.name.empty());
    const std::string path = NotesFolder() + "/" + entry.name;
    if (std::filesystem::exists(std::filesystem::symlink_status(path)))
      continue;  // made by a child above
    if (entry.kind == Kind::File) {
      platform::HostFd made(creat(path.c_str(), 0600));
      ASSERT_TRUE(made.IsOpen()) << entry.name;
    }
    if (entry.kind == Kind::Folder) {
      ASSERT_TRUE(std::filesystem::create_directory(path)) << entry.name;
    }
    if (entry.kind == Kind::Link)
      std::filesystem::create_symlink(stem, path);
  }
  ASSERT_TRUE(device::PublishInstanceNote(kNoteName, u"Mine", device::RegistryStamp()));
  for (const Entry& entry : entries) {
    const bool there = std::filesystem::exists(std::filesystem::symlink_status(NotesFolder() + "/" + entry.name));
    EXPECT_EQ(there, !entry.swept) << entry.name;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(NotesFolder() + "/" + StemOf(kNoteName))) << "the note itself";
  device::WithdrawInstanceNote(kNoteName, u"Mine");
  device::WithdrawInstanceNote(otherName, u"Other");
}

}  // namespace
