// A stand-in for a Bluetooth stack's send-to library BTCESendTo.dll, for
// the tests only: the members of its sender class under their decorated
// names ('@' written '$', as the platform looks such names up). It sends
// nothing; every call is appended to the host file named by
// BTCESENDTO_STANDIN_LOG. Send answers the number of files it was given.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kSenderBytes = 1060;

// What the stand-in keeps in the caller's memory.
struct Sender {
  HWND owner;
  int files;
};
static_assert(sizeof(Sender) <= kSenderBytes, "fits the caller's memory");

void Log(const std::string& line) {
  const char* path = std::getenv("BTCESENDTO_STANDIN_LOG");
  if (!path)
    return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

}  // namespace

#define EXPORT(name) __asm__("\"" name "\"") __attribute__((visibility("default")))

extern "C" {

void* Construct(void* memory, HWND owner) EXPORT("??0CBtFileSender$$QAA$PAUHWND__$$$Z");
void Destruct(void* memory) EXPORT("??1CBtFileSender$$QAA$XZ");
int AddFile(void* memory, const WCHAR* path, int, const WCHAR*, int fileType, int profile)
    EXPORT("?AddFile$CBtFileSender$$QAAHPBGH0W4eFILETYPE$1$W4ePROFILE$1$$Z");
#if !defined(WITHOUT_SEND) && !defined(ONLY_SECOND_SEND)
int Send(void* memory, void* device) EXPORT("?Send$CBtFileSender$$QAAHPAUtBT_BASIC_DEV_INFO$$$Z");
#endif
#ifndef WITHOUT_SEND
int SendWithFunction(void* memory, void* device, int function, const WCHAR*, int)
    EXPORT("?Send$CBtFileSender$$QAAHPAUtBT_BASIC_DEV_INFO$$W4eFUNCTION$1$PBGH$Z");
#endif

void* Construct(void* memory, HWND owner) {
  std::memset(memory, 0xCD, kSenderBytes);  // the whole block is the caller's
  Sender* sender = static_cast<Sender*>(memory);
  sender->owner = owner;
  sender->files = 0;
  Log("construct");
  return memory;
}

void Destruct(void*) { Log("destruct"); }

int AddFile(void* memory, const WCHAR* path, int, const WCHAR*, int fileType, int profile) {
  std::string narrow;
  for (const WCHAR* c = path; c && *c; ++c)
    narrow += static_cast<char>(*c);
  Log("add " + narrow + " type " + std::to_string(fileType) + " profile " + std::to_string(profile));
  ++static_cast<Sender*>(memory)->files;
  return 1;
}

#if !defined(WITHOUT_SEND) && !defined(ONLY_SECOND_SEND)
int Send(void* memory, void* device) {
  Log(std::string("send ") + (device ? "device" : "no-device"));
  return static_cast<Sender*>(memory)->files;
}
#endif

#ifndef WITHOUT_SEND
int SendWithFunction(void* memory, void* device, int function, const WCHAR*, int) {
  Log(std::string("send-function ") + std::to_string(function) + (device ? " device" : " no-device"));
  return static_cast<Sender*>(memory)->files;
}
#endif

}  // extern "C"
