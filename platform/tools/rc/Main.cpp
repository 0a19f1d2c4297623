// The resource compiler: a resource script to a resource blob, written as a
// C++ source to link into a program (-o x.cpp) or as a language module file
// (-o x.mui).
//
//   rc [-I folder]... [-l language] [-s symbol] -o output input.rc

#include "BlobWriter.h"
#include "RcParser.h"
#include "resource/ResourceBlob.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The exit code tells the two kinds of failure apart: 2 for a bad command line, 1 from main when
// the script, the read-back or the output fails.
int Usage() {
  std::fprintf(stderr,
               "usage: rc [-I folder]... [-l language] [-s symbol] -o output.{cpp,mui} input.rc\n");
  return 2;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A failed open leaves the stream in a failed state, so the write does nothing and the final test
// gives false. The flush pushes buffered bytes out first, so a write error shows in the result and
// is not lost when the destructor closes the file.
bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> includes;
  std::string output;
  std::string input;
  std::string symbol = "VocelResources";
  // -1 stands for "no -l given"; the language the parser took from the script is used then.
  long language = -1;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    bool hasValue = i + 1 < argc;
    if (argument == "-I" && hasValue) {
      includes.push_back(argv[++i]);
    } else if (argument == "-o" && hasValue) {
      output = argv[++i];
    } else if (argument == "-s" && hasValue) {
      symbol = argv[++i];
    } else if (argument == "-l" && hasValue) {
      char* end = nullptr;
      language = std::strtol(argv[++i], &end, 16);
      // The value is read as hex with or without a prefix, so "0409" gives 0x409. Trailing
      // characters, zero and values above 16 bits are refused; an empty value converts to 0 and is
      // refused with them.
      if (*end || language <= 0 || language > 0xFFFF)
        return Usage();
    } else if (!argument.empty() && argument[0] != '-' && input.empty()) {
      input = argument;
    } else {
      // An option that lacks its value ends up here too, because hasValue is false for the last
      // argument; so does a second input file.
      return Usage();
    }
  }
  if (input.empty() || !(EndsWith(output, ".cpp") || EndsWith(output, ".mui")))
    return Usage();

  rc::RcParser parser(includes);
  if (!parser.ParseFile(input)) {
    std::fprintf(stderr, "%s\n", parser.Error().c_str());
    return 1;
  }
  uint16_t blobLanguage = language > 0 ? static_cast<uint16_t>(language) : parser.Language();
  std::vector<uint8_t> blob = rc::WriteBlob(parser.Resources(), blobLanguage);

  // The reader must accept what the writer made.
  platform::ResourceBlob check;
  if (!check.Open(blob.data(), blob.size())) {
    std::fprintf(stderr, "%s: internal error: the blob does not read back\n", input.c_str());
    return 1;
  }
  bool written = false;
  if (EndsWith(output, ".mui")) {
    written = WriteFile(output, blob.data(), blob.size());
  } else {
    std::string source = rc::WriteBlobSource(blob, symbol);
    written = WriteFile(output, source.data(), source.size());
  }
  if (!written) {
    std::fprintf(stderr, "%s: cannot write\n", output.c_str());
    return 1;
  }
  return 0;
}
