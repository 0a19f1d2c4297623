// Makes a linked program load a library from its own folder by path: its
// dependency on the library names "$ORIGIN/<library>", and its run path goes.
// The loader then opens the library beside the program at once, where a run
// path of "$ORIGIN" first tries a dozen subfolders that never exist, at every
// start. Libraries the program loads later that depend on the library by its
// plain name get the one loaded, by its soname.
//
//   loadbeside <program> <library>
//
// The program must have been linked with the run path "$ORIGIN/<library>": the
// dependency then names that string, already in the program's string table,
// and nothing changes size. A program whose dependency names it already is
// left as it is.

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Program {
  std::vector<char> bytes;
  size_t dynamicOffset = 0;
  size_t dynamicCount = 0;
  size_t stringsOffset = 0;
};

template <class T>
bool ReadAt(const Program& program, size_t offset, T* value) {
  if (offset > program.bytes.size() || program.bytes.size() - offset < sizeof(T))
    return false;
  std::memcpy(value, program.bytes.data() + offset, sizeof(T));
  return true;
}

Elf64_Dyn EntryAt(const Program& program, size_t index) {
  Elf64_Dyn entry = {};
  ReadAt(program, program.dynamicOffset + index * sizeof(Elf64_Dyn), &entry);
  return entry;
}

void PutEntry(Program* program, size_t index, const Elf64_Dyn& entry) {
  std::memcpy(program->bytes.data() + program->dynamicOffset + index * sizeof(Elf64_Dyn), &entry, sizeof entry);
}

// The text at offset in the string table; empty when it runs off the file.
std::string StringAt(const Program& program, uint64_t offset) {
  const size_t start = program.stringsOffset + offset;
  if (start >= program.bytes.size())
    return std::string();
  const char* text = program.bytes.data() + start;
  const void* end = std::memchr(text, 0, program.bytes.size() - start);
  return end ? std::string(text, static_cast<const char*>(end)) : std::string();
}

// The file offset of a loaded address, through the program's segments.
bool FileOffsetOf(const Program& program, const Elf64_Ehdr& header, uint64_t address, size_t* offset) {
  for (size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!ReadAt(program, header.e_phoff + i * header.e_phentsize, &segment))
      return false;
    if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz) {
      *offset = segment.p_offset + (address - segment.p_vaddr);
      return true;
    }
  }
  return false;
}

bool FindDynamic(Program* program) {
  Elf64_Ehdr header;
  if (!ReadAt(*program, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
    return false;
  for (size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!ReadAt(*program, header.e_phoff + i * header.e_phentsize, &segment))
      return false;
    if (segment.p_type == PT_DYNAMIC) {
      program->dynamicOffset = segment.p_offset;
      program->dynamicCount = segment.p_filesz / sizeof(Elf64_Dyn);
    }
  }
  for (size_t i = 0; i < program->dynamicCount; ++i) {
    const Elf64_Dyn entry = EntryAt(*program, i);
    if (entry.d_tag == DT_STRTAB)
      return FileOffsetOf(*program, header, entry.d_un.d_ptr, &program->stringsOffset);
  }
  return false;
}

bool IsRunPath(const Elf64_Dyn& entry) {
  return entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH;
}

// Points the dependency on library at "$ORIGIN/<library>", the tail of the
// run path's text, and drops the run path (the entries after it move up; the
// table keeps its size and ends as before). False when either is missing.
bool LoadBeside(Program* program, const std::string& library) {
  const std::string besidePath = "$ORIGIN/" + library;
  size_t dependency = program->dynamicCount;
  size_t runPath = program->dynamicCount;
  for (size_t i = 0; i < program->dynamicCount && EntryAt(*program, i).d_tag != DT_NULL; ++i) {
    const Elf64_Dyn entry = EntryAt(*program, i);
    if (entry.d_tag == DT_NEEDED && StringAt(*program, entry.d_un.d_val) == library)
      dependency = i;
    if (IsRunPath(entry))
      runPath = i;
  }
  if (dependency == program->dynamicCount || runPath == program->dynamicCount)
    return false;
  const Elf64_Dyn path = EntryAt(*program, runPath);
  const std::string text = StringAt(*program, path.d_un.d_val);
  if (text != besidePath)
    return false;
  Elf64_Dyn needed = EntryAt(*program, dependency);
  needed.d_un.d_val = path.d_un.d_val;
  PutEntry(program, dependency, needed);
  for (size_t i = runPath; i + 1 < program->dynamicCount; ++i)
    PutEntry(program, i, EntryAt(*program, i + 1));
  PutEntry(program, program->dynamicCount - 1, Elf64_Dyn{DT_NULL, {0}});
  return true;
}

bool NamesLibraryBeside(const Program& program, const std::string& library) {
  for (size_t i = 0; i < program.dynamicCount; ++i) {
    const Elf64_Dyn entry = EntryAt(program, i);
    if (entry.d_tag == DT_NEEDED && StringAt(program, entry.d_un.d_val) == "$ORIGIN/" + library)
      return true;
  }
  return false;
}

bool WriteDynamic(const std::string& path, const Program& program) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(program.dynamicOffset));
  file.write(program.bytes.data() + program.dynamicOffset,
             static_cast<std::streamsize>(program.dynamicCount * sizeof(Elf64_Dyn)));
  return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: loadbeside <program> <library>\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string library = argv[2];
  Program program;
  std::ifstream file(path, std::ios::binary);
  program.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "loadbeside: cannot read %s\n", path.c_str());
    return 1;
  }
  if (!FindDynamic(&program)) {
    std::fprintf(stderr, "loadbeside: %s is no 64-bit program with a dynamic section\n", path.c_str());
    return 1;
  }
  if (NamesLibraryBeside(program, library))
    return 0;
  if (!LoadBeside(&program, library)) {
    std::fprintf(stderr, "loadbeside: %s depends on no %s or was not linked with the run path $ORIGIN/%s\n",
                 path.c_str(), library.c_str(), library.c_str());
    return 1;
  }
  if (!WriteDynamic(path, program)) {
    std::fprintf(stderr, "loadbeside: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
