/*
 * Exports one function, under an unmangled name, that returns rand's next value.
 */
#include <cstdlib>

extern "C" int ProbeRand() {
  return std::rand();
}
