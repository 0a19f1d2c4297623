// The platform's command line.

#include "process/CommandLine.h"

#include "text/Utf.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Converts between host arguments and the single UTF-16 command line, in both directions. Joining
// and splitting share the same blanks, space and tab, and the same double quote.
constexpr char16_t kQuote = u'"';

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

bool NeedsQuotes(const std::u16string& argument) {
  return argument.empty() || argument.find_first_of(u" \t") != std::u16string::npos;
}

}  // namespace

std::u16string JoinArguments(int count, char* const* arguments) {
  // One argument stays unquoted even with blanks, while two such as a b and c become "a b" c.
  if (count == 1)
    return FromUtf8(arguments[0]);
  std::u16string line;
  for (int i = 0; i < count; ++i) {
    std::u16string argument = FromUtf8(arguments[i]);
    if (i > 0)
      line += u' ';
    line += NeedsQuotes(argument) ? kQuote + argument + kQuote : argument;
  }
  return line;
}

std::u16string TakeProcessCommandLine(int argc, char** argv) {
  // A variable that is set but empty still wins over argv: the starter gave no arguments. Since it
  // is removed below, a second call would fall back to argv.
  if (const char* handed = std::getenv(kCommandLineVariable)) {
    std::u16string line = FromUtf8(handed);
    unsetenv(kCommandLineVariable);
    return line;
  }
  return argc > 1 ? JoinArguments(argc - 1, argv + 1) : std::u16string();
}

std::vector<std::string> SplitCommandLine(const std::u16string& commandLine) {
  std::vector<std::string> arguments;
  size_t at = 0;
  for (;;) {
    while (at < commandLine.size() && IsBlank(commandLine[at]))
      ++at;
    if (at >= commandLine.size())
      return arguments;
    std::u16string argument;
    bool quoted = false;
    // Quotes may open and close inside a token: x"a b"y gives xa by. A pair with nothing between
    // gives an empty argument, and an unclosed quote runs to the end.
    for (; at < commandLine.size() && (quoted || !IsBlank(commandLine[at])); ++at) {
      if (commandLine[at] == kQuote)
        quoted = !quoted;
      else
        argument += commandLine[at];
    }
    arguments.push_back(ToUtf8(argument));
  }
}

// The rest keeps its quotes and inner blanks exactly; a text of blanks alone gives two empty
// results.
void SplitProgramFromCommandLine(const std::u16string& text, std::u16string* program, std::u16string* rest) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at]))
    ++at;
  size_t end;
  if (at < text.size() && text[at] == kQuote) {
    // For "a b" c the closing quote is at 4, so the program is the three characters from 1, and
    // the rest is c. Without a closing quote everything after the opening one is the program.
    end = text.find(kQuote, at + 1);
    *program = text.substr(at + 1, end == std::u16string::npos ? std::u16string::npos : end - at - 1);
    end = end == std::u16string::npos ? text.size() : end + 1;
  } else {
    end = at;
    while (end < text.size() && !IsBlank(text[end]))
      ++end;
    *program = text.substr(at, end - at);
  }
  while (end < text.size() && IsBlank(text[end]))
    ++end;
  *rest = text.substr(end);
}

}  // namespace platform
