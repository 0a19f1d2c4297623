// A plug-in library for the module tests.

#include <windows.h>

#include <cstddef>

extern "C" {

int TestAdd(int a, int b) {
  return a + b;
}

// A decorated C++ member's export: '@' is written '$' in ELF.
int TestDecorated(int a) __asm__("\"?Twice$CTest$$QAAHH$Z\"");
int TestDecorated(int a) {
  return 2 * a;
}

// Proves that the plug-in and its host share one platform layer: the last
// error is per thread in that one library.
void TestSetLastError(DWORD error) {
  SetLastError(error);
}

#ifdef WITH_RESOURCES
extern const unsigned char VocelResources[];
extern const size_t VocelResourcesSize;
const unsigned char VocelResources[] = {'T', 'E', 'S', 'T', 0, 1, 2, 3};
const size_t VocelResourcesSize = sizeof VocelResources;
#endif
}
