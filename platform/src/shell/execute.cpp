// ShellExecuteExW: programs, and documents through their file type.

#include "shell/FileTypeRegistry.h"

#include <shellapi.h>

#include <string>

using platform::shell::FileTypeRegistry;

namespace {

// ShellExecute's old results, kept in hInstApp.
constexpr INT_PTR kSucceeded = 33;
constexpr INT_PTR kFileNotFound = 2;
constexpr INT_PTR kNoAssociation = 31;

// A name without an extension counts as a program, so it never reaches the file-type lookup.
bool IsProgram(const std::u16string& file) {
  const std::u16string extension = FileTypeRegistry::ExtensionOf(file);
  return extension.empty() || lstrcmpiW(extension.c_str(), u".exe") == 0;
}

// The open command of the document's type with "%1" replaced by the
// document; "" when the type has none.
std::u16string OpenCommand(const std::u16string& document) {
  const std::u16string className = FileTypeRegistry::ClassOf(FileTypeRegistry::ExtensionOf(document));
  std::u16string command = FileTypeRegistry::ClassValue(className, u"Shell\\Open\\Command");
  const size_t marker = command.find(u"%1");
  // Only the first marker is replaced, and quotes around it stay: "view.exe \"%1\"" becomes
  // "view.exe \"\\a b.txt\"". A command without a marker is used unchanged.
  if (marker != std::u16string::npos)
    command.replace(marker, 2, document);
  return command;
}

// Reports a failure both ways, through the last error and the old-style code in hInstApp. It needs
// a valid info, so the parameter check does not use it.
BOOL Fail(SHELLEXECUTEINFOW* info, DWORD error, INT_PTR code) {
  info->hInstApp = reinterpret_cast<HINSTANCE>(code);
  SetLastError(error);
  return FALSE;
}

}  // namespace

// ------------------------------------------------------------ ShellExecuteExW
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize < sizeof(SHELLEXECUTEINFOW) || !info->lpFile || !*info->lpFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null or empty verb means open.
  if (info->lpVerb && *info->lpVerb && lstrcmpiW(info->lpVerb, u"open") != 0)
    return Fail(info, ERROR_NO_ASSOCIATION, kNoAssociation);
  const std::u16string file = info->lpFile;
  PROCESS_INFORMATION process = {};
  BOOL started = FALSE;
  if (IsProgram(file)) {
    std::u16string parameters = info->lpParameters ? info->lpParameters : u"";
    // The file is passed as the application name, so blanks in its path do not split it. The
    // parameters are a local copy because CreateProcessW may write to its command line.
    started = CreateProcessW(file.c_str(), parameters.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                             &process);
  } else {
    std::u16string command = OpenCommand(file);
    if (command.empty())
      return Fail(info, ERROR_NO_ASSOCIATION, kNoAssociation);
    // Without an application name, the program is taken from the start of the command line.
    started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process);
  }
  // Every failed start gives kFileNotFound; the last error keeps the actual reason.
  if (!started)
    return Fail(info, GetLastError(), kFileNotFound);
  CloseHandle(process.hThread);
  // With this flag the caller receives the process handle and must close it.
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
    info->hProcess = process.hProcess;
  else
    CloseHandle(process.hProcess);
  info->hInstApp = reinterpret_cast<HINSTANCE>(kSucceeded);
  return TRUE;
}
