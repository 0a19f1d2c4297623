// Logs what window procedures receive, and compares the log with an expected
// table in one place: a mismatch names the caller's line and dumps the log.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace user_test {

// One message as a window procedure got it. The parameters are stored as raw numbers, so a pointer
// carried in lParam may no longer be valid when the log is read; compare it, don't follow it.
struct Logged {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Bits to combine in Expected::checks. Window and message are compared whatever the bits say, so
// kAny still requires the right message.
enum Check : unsigned {
  kAny = 0,
  kWParam = 1,    // compare wParam
  kLParam = 2,    // compare lParam
  kOptional = 4,  // may be missing
};

struct Expected {
  HWND window;  // null: any window
  UINT message;
  unsigned checks;
  WPARAM wParam;
  LPARAM lParam;
};

class MessageLog {
 public:
  void Add(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    m_entries.push_back(Logged{window, message, wParam, lParam});
  }
  void Clear() { m_entries.clear(); }
  const std::vector<Logged>& Entries() const { return m_entries; }

  // Keeps only the messages of interest, so tests state what they are about.
  void KeepOnly(const std::vector<UINT>& messages) {
    std::vector<Logged> kept;
    for (const Logged& entry : m_entries) {
      for (UINT message : messages) {
        if (entry.message == message) {
          kept.push_back(entry);
          // Stops after the first hit, so an id listed twice in messages doesn't duplicate the
          // entry.
          break;
        }
      }
    }
    m_entries = kept;
  }

  std::string Dump() const {
    std::string text;
    // Long enough for a full line with 64-bit values; snprintf would cut a longer one short.
    char line[128];
    for (const Logged& entry : m_entries) {
      std::snprintf(line, sizeof(line), "  window %p message 0x%04x wParam 0x%llx lParam 0x%llx\n",
                    static_cast<void*>(entry.window), entry.message, static_cast<unsigned long long>(entry.wParam),
                    static_cast<unsigned long long>(entry.lParam));
      text += line;
    }
    return text;
  }

  // Walks the table once with a cursor into the log and never backtracks. An optional step takes a
  // matching entry greedily: with an optional A, a required A and a single logged A, the required
  // step fails. Only the first mismatch is reported.
  void ExpectSequence(const std::vector<Expected>& expected, const char* file, int line) const {
    size_t at = 0;
    for (size_t index = 0; index < expected.size(); ++index) {
      const Expected& want = expected[index];
      bool matches = at < m_entries.size() && Matches(m_entries[at], want);
      if (matches) {
        ++at;
        continue;
      }
      if (want.checks & kOptional)
        continue;
      ADD_FAILURE_AT(file, line) << "expected message 0x" << std::hex << want.message << " at step " << std::dec
                                 << index << ", log was:\n"
                                 << Dump();
      return;
    }
    // Entries left over after the last step are a failure too, so an empty table asserts an empty
    // log.
    if (at != m_entries.size())
      ADD_FAILURE_AT(file, line) << "unexpected messages after step " << expected.size() << ", log was:\n" << Dump();
  }

 private:
  static bool Matches(const Logged& entry, const Expected& want) {
    return (!want.window || want.window == entry.window) && want.message == entry.message &&
           (!(want.checks & kWParam) || want.wParam == entry.wParam) &&
           (!(want.checks & kLParam) || want.lParam == entry.lParam);
  }

  std::vector<Logged> m_entries;
};

// Variadic because the commas inside a braced table split it into several macro arguments, which
// __VA_ARGS__ joins again.
#define EXPECT_SEQUENCE(log, ...) (log).ExpectSequence(__VA_ARGS__, __FILE__, __LINE__)

}  // namespace user_test
