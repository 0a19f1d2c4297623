// The C library's random numbers with the device's generator. These
// definitions in the shared platform library come before the host C
// library's in the process's symbol search order, so every module (the
// program, plug-ins opened later) draws from this one sequence.

#include <windows.h>

#include <atomic>

namespace {

constexpr unsigned kMultiplier = 214013;
constexpr unsigned kIncrement = 2531011;

std::atomic<unsigned> s_state{1};  // an unseeded generator behaves as after srand(1)

}  // namespace

extern "C" int rand() noexcept {
  unsigned state = s_state.load(std::memory_order_relaxed);
  unsigned next;
  do {
    next = state * kMultiplier + kIncrement;
  } while (!s_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFF);
}

extern "C" void srand(unsigned int seed) noexcept {
  s_state.store(seed, std::memory_order_relaxed);
}
