// Prints: a value drawn here, then alternately through the opened library
// and here again, so the caller sees whether both draw from one sequence.
#include <windows.h>

#include <cstdio>

#include <dlfcn.h>

int main() {
  int first = rand();
  void* library = dlopen(RANDPROBE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::printf("no library: %s\n", dlerror());
    return 1;
  }
  auto probe = reinterpret_cast<int (*)()>(dlsym(library, "ProbeRand"));
  if (!probe)
    return 1;
  int second = probe();
  int third = rand();
  int fourth = probe();
  std::printf("%d %d %d %d\n", first, second, third, fourth);
  return 0;
}
