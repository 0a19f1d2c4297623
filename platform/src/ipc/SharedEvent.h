// The state of a named event shared by every process of the device root:
// a few words in a small file of <run>/event, mapped by each process that
// has the event open. Processes wake each other through a futex on the
// mapping; a watcher thread per open event turns that into a wake-up of the
// process's wait core.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::ipc {

class SharedEvent {
 public:
  // Opens the device's event of that name; when no process has it open,
  // makes it fresh with manualReset and signalled (and *existed = false).
  // With create false a missing event is not made (null, *existed false).
  // Null on a host error or a name too long to keep.
  static std::shared_ptr<SharedEvent> Open(const std::u16string& name, bool create, bool manualReset,
                                           bool signalled, bool* existed);
  ~SharedEvent();
  SharedEvent(const SharedEvent&) = delete;
  SharedEvent& operator=(const SharedEvent&) = delete;

  bool ManualReset() const;
  bool Signalled() const;
  // Takes the signal: an auto-reset event is reset by the one taker that
  // wins; a manual-reset one stays signalled. False when not signalled.
  bool TakeSignal();
  void Set();
  void Reset();
  // Releases the threads of every process that wait right now (one of them
  // for an auto-reset event) and leaves the event reset.
  void Pulse();
  uint64_t Pulses() const;
  // Whether a pulse newer than seenPulses releases this waiter.
  bool TakePulse(uint64_t& seenPulses);

  // Starts the thread that wakes this process's waiters when another
  // process changes the event; it ends by itself after StopWatching.
  bool StartWatching();
  void StopWatching();

 private:
  struct Words;
  SharedEvent(int presenceFile, Words* words);
  void Changed();

  int m_presenceFile;
  Words* m_words;
  std::shared_ptr<std::atomic<bool>> m_stop;
};

}  // namespace platform::ipc
