// Named events shared by the processes of a device root.

#include "ipc/SharedEvent.h"

#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "file/PathMap.h"
#include "ipc/RunFiles.h"
#include "kernel/KernelObject.h"


#include <cerrno>
#include <climits>
#include <ctime>
#include <new>
#include <pthread.h>

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::ipc {

// The mapped state. The generation is the futex word: every change bumps it.
struct SharedEvent::Words {
  std::atomic<uint32_t> generation;
  std::atomic<uint32_t> signalled;
  std::atomic<uint32_t> manualReset;
  std::atomic<uint32_t> pulseReleases;  // auto reset: waiters the last pulse may still release
  std::atomic<uint64_t> pulses;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
              "shared words must not hide a lock");

namespace {

// A watcher looks at its stop flag at least this often.
constexpr long kWatchIntervalNs = 200 * 1000 * 1000;

void FutexWakeAll(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void FutexWait(std::atomic<uint32_t>* word, uint32_t seen) {
  struct timespec timeout = {0, kWatchIntervalNs};
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, seen, &timeout, nullptr, 0);
}

// Holds an exclusive lock on the folder's init file while a process decides
// whether it is the first to open an event, so that two openers never both
// think so (flock cannot turn a shared lock into an exclusive one at once).
class InitLock {
 public:
  explicit InitLock(int folder) : m_file(OpenRunFile(folder, "init")) {
    if (m_file >= 0 && LockRetrying(m_file, LOCK_EX) != 0) {
      close(m_file);
      m_file = -1;
    }
  }
  ~InitLock() {
    if (m_file >= 0)
      close(m_file);
  }
  bool Held() const { return m_file >= 0; }

 private:
  int m_file;
};

}  // namespace

std::shared_ptr<SharedEvent> SharedEvent::Open(const std::u16string& name, bool create, bool manualReset,
                                               bool signalled, bool* existed) {
  *existed = false;
  std::string stem;
  if (!RunFileStem(name.c_str(), &stem))
    return nullptr;
  HostFd folder(OpenRunSubfolder("event"));
  if (!folder.IsOpen())
    return nullptr;
  InitLock init(folder.Get());
  if (!init.Held())
    return nullptr;
  int file = OpenRunFile(folder.Get(), stem);
  if (file < 0)
    return nullptr;
  // Every process holds the file shared while it has the event open; an
  // exclusive lock succeeds only when nobody has.
  bool first = LockRetrying(file, LOCK_EX | LOCK_NB) == 0;
  if ((first && !create) || ftruncate(file, sizeof(Words)) != 0 || LockRetrying(file, LOCK_SH) != 0) {
    close(file);
    return nullptr;
  }
  void* mapping = mmap(nullptr, sizeof(Words), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (mapping == MAP_FAILED) {
    close(file);
    return nullptr;
  }
  Words* words = static_cast<Words*>(mapping);
  if (first) {
    words->signalled.store(signalled ? 1 : 0);
    words->manualReset.store(manualReset ? 1 : 0);
    words->pulseReleases.store(0);
    words->pulses.store(0);
  }
  *existed = !first;
  std::shared_ptr<SharedEvent> event(new (std::nothrow) SharedEvent(file, words));
  if (!event) {
    munmap(mapping, sizeof(Words));
    close(file);
  }
  return event;
}

SharedEvent::SharedEvent(int presenceFile, Words* words)
    : m_presenceFile(presenceFile), m_words(words), m_stop(std::make_shared<std::atomic<bool>>(false)) {}

SharedEvent::~SharedEvent() {
  munmap(m_words, sizeof(Words));
  close(m_presenceFile);
}

bool SharedEvent::ManualReset() const {
  return m_words->manualReset.load() != 0;
}

bool SharedEvent::Signalled() const {
  return m_words->signalled.load() != 0;
}

bool SharedEvent::TakeSignal() {
  if (ManualReset())
    return Signalled();
  uint32_t expected = 1;
  return m_words->signalled.compare_exchange_strong(expected, 0);
}

void SharedEvent::Changed() {
  m_words->generation.fetch_add(1);
  FutexWakeAll(&m_words->generation);
}

void SharedEvent::Set() {
  m_words->signalled.store(1);
  Changed();
}

void SharedEvent::Reset() {
  m_words->signalled.store(0);
}

void SharedEvent::Pulse() {
  m_words->signalled.store(0);
  m_words->pulseReleases.store(ManualReset() ? 0 : 1);
  m_words->pulses.fetch_add(1);
  Changed();
}

uint64_t SharedEvent::Pulses() const {
  return m_words->pulses.load();
}

bool SharedEvent::TakePulse(uint64_t& seenPulses) {
  uint64_t pulses = m_words->pulses.load();
  if (seenPulses == pulses)
    return false;
  seenPulses = pulses;
  if (ManualReset())
    return true;
  uint32_t releases = m_words->pulseReleases.load();
  while (releases > 0) {
    if (m_words->pulseReleases.compare_exchange_weak(releases, releases - 1))
      return true;
  }
  return false;
}

namespace {

struct Watch {
  std::shared_ptr<std::atomic<bool>> stop;
  std::atomic<uint32_t>* generation;  // in the watcher's own mapping
  uint32_t seen;                      // the generation when watching began
  void* mapping;
  size_t size;
};

void* WatchChanges(void* argument) {
  Watch* watch = static_cast<Watch*>(argument);
  uint32_t seen = watch->seen;
  while (!watch->stop->load()) {
    FutexWait(watch->generation, seen);
    uint32_t now = watch->generation->load();
    if (now == seen)
      continue;
    seen = now;
    // Taking the wait core's lock orders this wake-up after any waiter's
    // look at the state: none can miss it between looking and sleeping.
    { std::lock_guard<std::mutex> guard(WaitCore::Mutex()); }
    WaitCore::NotifyAll();
  }
  munmap(watch->mapping, watch->size);
  delete watch;
  return nullptr;
}

}  // namespace

bool SharedEvent::StartWatching() {
  // The watcher maps the state on its own, so it never depends on this
  // object's lifetime; it ends within one watch interval of StopWatching.
  // Its mapping comes from an open of its own: one of the presence file's
  // description would keep that file's lock (and so the event) alive. The
  // open goes through the presence file's descriptor, so it reaches that
  // very file whatever has taken its name meanwhile.
  int file = open(DescriptorPath(m_presenceFile).c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0)
    return false;
  void* mapping = mmap(nullptr, sizeof(Words), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  close(file);
  if (mapping == MAP_FAILED)
    return false;
  // The generation is read here, not when the thread first runs: a change
  // made before then, after a waiter of this process looked at the state,
  // would otherwise pass unseen and leave that waiter asleep.
  std::atomic<uint32_t>* generation = &static_cast<Words*>(mapping)->generation;
  Watch* watch = new (std::nothrow) Watch{m_stop, generation, generation->load(), mapping, sizeof(Words)};
  pthread_t thread;
  if (!watch || pthread_create(&thread, nullptr, WatchChanges, watch) != 0) {
    delete watch;
    munmap(mapping, sizeof(Words));
    return false;
  }
  pthread_detach(thread);
  return true;
}

void SharedEvent::StopWatching() {
  m_stop->store(true);
}

}  // namespace platform::ipc
