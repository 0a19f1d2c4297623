// Shortcut files and key-table commands.

#include "shell/Shortcut.h"

#include <windows.h>

#include <vector>

namespace platform::shell {

namespace {

// Takes apart the texts that start programs, without starting anything: ParseShortcut checks and
// decodes a shortcut file's bytes, and SplitCommand cuts a command into program and arguments.
// Both return false for text they cannot use.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool ParseShortcut(const std::string& bytes, std::u16string* command) {
  if (bytes.size() > kMaxShortcutBytes)
    return false;
  // The explicit length 3 keeps the NUL in the set of terminators. When none is found, the whole
  // text is kept.
  const std::string text = bytes.substr(0, bytes.find_first_of(std::string("\r\n\0", 3)));
  const size_t mark = text.find('#');
  if (mark == 0 || mark == std::string::npos)
    return false;
  for (size_t at = 0; at < mark; ++at) {
    if (!IsDigit(text[at]))
      return false;
  }
  const std::string rest = text.substr(mark + 1);
  // One element more than the bytes leaves room for the terminating NUL.
  std::vector<WCHAR> wide(rest.size() + 1);
  const size_t length = mbstowcs(wide.data(), rest.c_str(), wide.size());
  if (length == static_cast<size_t>(-1))
    return false;
  command->assign(wide.data(), length);
  return !command->empty();
}

bool SplitCommand(const std::u16string& command, std::u16string* program, std::u16string* arguments) {
  size_t at = command.find_first_not_of(u' ');
  if (at == std::u16string::npos)
    return false;
  size_t end;
  if (command[at] == u'"') {
    end = command.find(u'"', at + 1);
    if (end == std::u16string::npos)
      return false;
    *program = command.substr(at + 1, end - at - 1);
    ++end;
  } else {
    end = command.find(u' ', at);
    if (end == std::u16string::npos)
      end = command.size();
    *program = command.substr(at, end - at);
  }
  // Blanks between the parts are dropped: "a.exe  /x y" gives "a.exe" and "/x y".
  const size_t rest = command.find_first_not_of(u' ', end);
  *arguments = rest == std::u16string::npos ? std::u16string() : command.substr(rest);
  return !program->empty();
}

}  // namespace platform::shell
