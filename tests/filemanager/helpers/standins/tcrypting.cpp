// A stand-in for the encryption library TCrypting.dll, for the tests only.
// "Encrypting" turns every byte with the password's key (XOR) and writes
// <file>.txf; decrypting turns it back. What a test wants to see it do is
// chosen by the file's name or the environment:
//   name holds "unreadable"  -> code 5, failure with the text of code 5
//   name holds "cancel"      -> code 12000, the user cancelled
//   name holds "locked"      -> done, but the source is kept: code 7
//   TCRYPT_STANDIN_PASSWORD=cancel -> the password dialog is cancelled
// Every call is appended to the host file named by TCRYPT_STANDIN_LOG.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kWorkAreaBytes = 2564;
constexpr WCHAR kEncryptedSuffix[] = u".txf";
constexpr size_t kSuffixChars = 4;

struct Library {
  int created;
};

void Log(const std::string& line) {
  const char* path = std::getenv("TCRYPT_STANDIN_LOG");
  if (!path)
    return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

bool EndsWithSuffix(const std::u16string& path) {
  if (path.size() < kSuffixChars)
    return false;
  for (size_t i = 0; i < kSuffixChars; ++i) {
    WCHAR c = path[path.size() - kSuffixChars + i];
    if (c >= u'A' && c <= u'Z')
      c = static_cast<WCHAR>(c - u'A' + u'a');
    if (c != kEncryptedSuffix[i])
      return false;
  }
  return true;
}

bool ReadAll(const std::u16string& path, std::vector<unsigned char>* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  unsigned char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    bytes->insert(bytes->end(), buffer, buffer + got);
  CloseHandle(file);
  return true;
}

bool WriteAll(const std::u16string& path, const std::vector<unsigned char>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  const bool complete =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return complete;
}

DWORD Turn(const std::u16string& source, const std::u16string& target, const unsigned char* workArea) {
  if (source.find(u"unreadable") != std::u16string::npos)
    return 5;
  if (source.find(u"cancel") != std::u16string::npos)
    return 12000;
  std::vector<unsigned char> bytes;
  if (!ReadAll(source, &bytes))
    return 2;
  for (unsigned char& byte : bytes)
    byte ^= workArea[0];
  if (!WriteAll(target, bytes))
    return 82;
  if (source.find(u"locked") != std::u16string::npos)
    return 7;
  return DeleteFileW(source.c_str()) ? 0 : 7;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* TCryptCreate() {
  Log("create");
  Library* library = new Library{1};
  return library;
}

__attribute__((visibility("default"))) void TCryptDestroy(void* handle) {
  Log("destroy");
  delete static_cast<Library*>(handle);
}

// The key goes into the work area; its last byte proves the whole area is
// the caller's.
__attribute__((visibility("default"))) BOOL TCryptGetPasswordDlg(void* workArea, BOOL encrypt, HWND, DWORD) {
  Log(encrypt ? "password encrypt" : "password decrypt");
  const char* answer = std::getenv("TCRYPT_STANDIN_PASSWORD");
  if (answer && std::strcmp(answer, "cancel") == 0)
    return 0x100;  // only the low byte counts: no password
  unsigned char* area = static_cast<unsigned char*>(workArea);
  area[0] = 0x5A;
  area[kWorkAreaBytes - 1] = 1;
  return 1;
}

#ifndef WITHOUT_ERROR_STRINGS
__attribute__((visibility("default"))) void TCryptGetErrString(DWORD code, WCHAR* text, int textChars) {
  char narrow[64];
  std::snprintf(narrow, sizeof narrow, "Stand-in error %lu.", static_cast<unsigned long>(code));
  int i = 0;
  for (; narrow[i] && i < textChars - 1; ++i)
    text[i] = static_cast<WCHAR>(narrow[i]);
  text[i] = 0;
}
#endif

__attribute__((visibility("default"))) BOOL TCryptSetEncryptionPath(void*, WCHAR* path) {
  std::u16string text = Text(path);
  if (EndsWithSuffix(text) || text.size() + kSuffixChars >= MAX_PATH)
    return FALSE;
  text += kEncryptedSuffix;
  std::memcpy(path, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

__attribute__((visibility("default"))) BOOL TCryptSetDecryptionPath(void*, WCHAR* path) {
  std::u16string text = Text(path);
  if (!EndsWithSuffix(text))
    return FALSE;
  path[text.size() - kSuffixChars] = 0;
  return TRUE;
}

__attribute__((visibility("default"))) DWORD TCryptEncryptFile(void*, const WCHAR* source, void* workArea, HWND,
                                                                BOOL noFileBar) {
  const std::u16string path = Text(source);
  Log("encrypt " + Narrow(path) + (noFileBar ? " one-bar" : " two-bars"));
  if (EndsWithSuffix(path))
    return 2;
  return Turn(path, path + kEncryptedSuffix, static_cast<unsigned char*>(workArea));
}

__attribute__((visibility("default"))) DWORD TCryptDecryptFile(void*, const WCHAR* source, void* workArea, HWND,
                                                                BOOL noFileBar) {
  const std::u16string path = Text(source);
  Log("decrypt " + Narrow(path) + (noFileBar ? " one-bar" : " two-bars"));
  if (!EndsWithSuffix(path))
    return 1;
  return Turn(path, path.substr(0, path.size() - kSuffixChars), static_cast<unsigned char*>(workArea));
}

}  // extern "C"
