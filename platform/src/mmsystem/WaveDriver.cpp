// The common part of the wave devices.

#include "mmsystem/WaveDriver.h"

#include <unordered_map>

namespace platform {
namespace audio {
namespace {

// Carries what a wave device needs around its back end: a table from handles to reference-counted
// drivers, a queue of headers, and a thread that runs the derived class's RunLocked. Callers go
// from handle to driver through Reference and add headers with Queue. WaitUntilDue, StepBytes and
// MovedLocked pace the stream, while FinishHead and ReturnAll give headers back and notify. The
// queue and the counters are shared under m_mutex; the table has a lock of its own.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, WaveDriver*> drivers;  // each holds a reference
  uintptr_t next = 0x5A000;                            // values are never reused, so a stale handle stays invalid
};

// Allocated once and not destroyed, so threads still running at process exit can use it.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

// Driver steps of 10 ms keep pause, reset and the played count close to the
// caller's view without waking the thread too often.
const DWORD kStepsPerSecond = 100;

}  // namespace

HANDLE WaveDriver::Register(WaveDriver* driver) {
  std::lock_guard<std::mutex> lock(Table().mutex);
  uintptr_t value = Table().next++;
  driver->AddRef();
  Table().drivers[value] = driver;
  driver->m_handle = reinterpret_cast<HANDLE>(value);
  driver->m_notifier.SetDevice(driver->m_handle);
  return driver->m_handle;
}

// The reference is taken under the table lock; otherwise an Unregister between the lookup and
// AddRef could free the driver. A handle of the other direction is treated like an unknown one.
WaveDriver* WaveDriver::Reference(HANDLE handle, WaveDirection direction) {
  std::lock_guard<std::mutex> lock(Table().mutex);
  auto found = Table().drivers.find(reinterpret_cast<uintptr_t>(handle));
  if (found == Table().drivers.end() || found->second->m_direction != direction)
    return nullptr;
  found->second->AddRef();
  return found->second;
}

void WaveDriver::Unregister(HANDLE handle) {
  WaveDriver* driver = nullptr;
  {
    std::lock_guard<std::mutex> lock(Table().mutex);
    auto found = Table().drivers.find(reinterpret_cast<uintptr_t>(handle));
    if (found == Table().drivers.end())
      return;
    driver = found->second;
    Table().drivers.erase(found);
  }
  // Released after the table lock is dropped, as this may be the last reference and run the
  // destructor.
  driver->Release();
}

WaveDriver::WaveDriver(WaveDirection direction, const WAVEFORMATEX& format, const WaveNotifier& notifier)
    : KernelObject(ObjectKind::Other),
      m_direction(direction),
      m_format(format),
      m_notifier(notifier),
      m_clock(Clock()) {}

WaveDriver::~WaveDriver() {
  // Destroying a std::thread that is still joinable ends the process, so it is let go here.
  if (m_thread.joinable())
    m_thread.detach();
}

bool WaveDriver::Start() {
  AddClockWaiter(this);
  AddRef();  // the thread's own: a close from a callback on that thread must not free it under its feet
  m_thread = std::thread([this] { ThreadMain(); });
  return m_thread.joinable();
}

void WaveDriver::AnnounceOpen() {
  std::lock_guard<std::recursive_mutex> deliver(m_deliverMutex);
  m_notifier.Notify(m_direction == WaveDirection::Output ? MM_WOM_OPEN : MM_WIM_OPEN, 0);
}

void WaveDriver::ThreadMain() {
  {
    // The inner scope unlocks m_mutex before Release, which may destroy the driver and the mutex
    // with it.
    std::unique_lock<std::mutex> lock(m_mutex);
    RunLocked(lock);
  }
  Release();
}

void WaveDriver::OnClockAdvanced() {
  // Taking the lock closes the gap in WaitUntilDue between reading the manual clock and starting
  // to wait, where a notification would be lost.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_wake.notify_all();
}

MMRESULT WaveDriver::Prepare(WAVEHDR* header, UINT headerBytes) {
  if (!header || headerBytes < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength))
    return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(m_mutex);
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WaveDriver::Unprepare(WAVEHDR* header, UINT headerBytes) {
  if (!header || headerBytes < sizeof(WAVEHDR))
    return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (header->dwFlags & WHDR_INQUEUE)
    return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;  // unpreparing twice is harmless
  return MMSYSERR_NOERROR;
}

MMRESULT WaveDriver::Queue(WAVEHDR* header, UINT headerBytes) {
  if (!header || headerBytes < sizeof(WAVEHDR))
    return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_quit)
    return MMSYSERR_INVALHANDLE;
  if (!(header->dwFlags & WHDR_PREPARED))
    return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE)
    return WAVERR_STILLPLAYING;
  if (m_direction == WaveDirection::Input) {
    // Must run before dwBytesRecorded is cleared and WHDR_DONE is dropped below, since it depends
    // on both.
    if (header->dwFlags & WHDR_DONE)
      CountConsumed(header->dwBytesRecorded);  // handed out filled, now given back
    header->dwBytesRecorded = 0;
  }
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  bool wasIdle = m_queue.empty();
  m_queue.push_back(header);
  // Only a driver that ran dry waits for a header; one that is busy would
  // just wake for nothing.
  if (wasIdle) {
    // Without a new start, idle time would count as due: after 5 s of idling at 176400 bytes a
    // second, 882000 bytes would be owed at once.
    if (CanMoveLocked())
      RestartScheduleLocked();
    m_wake.notify_all();
  }
  return MMSYSERR_NOERROR;
}

MMRESULT WaveDriver::GetPosition(MMTIME* time, UINT timeBytes) {
  if (!time || timeBytes < sizeof(MMTIME))
    return MMSYSERR_INVALPARAM;
  uint64_t bytes;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    bytes = m_position;
  }
  // With 4-byte frames at 44100 Hz, 176400 bytes are 44100 frames or 1000 ms. The product is taken
  // in 64 bits and only the result is narrowed to a DWORD.
  uint64_t frames = bytes / m_format.nBlockAlign;
  switch (time->wType) {
    case TIME_SAMPLES:
      time->u.sample = static_cast<DWORD>(frames);
      break;
    case TIME_MS:
      time->u.ms = static_cast<DWORD>(frames * 1000 / m_format.nSamplesPerSec);
      break;
    default:  // other kinds are answered in bytes, as the platform does
      time->wType = TIME_BYTES;
      time->u.cb = static_cast<DWORD>(bytes);
      break;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT WaveDriver::Close() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_queue.empty())
      return WAVERR_STILLPLAYING;
    if (m_quit)
      return MMSYSERR_INVALHANDLE;
    // Set while the queue is known to be empty under the same lock; Queue refuses headers from
    // here on, so none can be stranded.
    m_quit = true;
    m_wake.notify_all();
  }
  // Drops the table's reference. The caller must hold one of its own, because the members are used
  // until the end of this method.
  Unregister(m_handle);
  // A callback function may close its own device from the driver thread.
  if (m_thread.get_id() == std::this_thread::get_id())
    m_thread.detach();
  else if (m_thread.joinable())
    m_thread.join();
  RemoveClockWaiter(this);
  // The device is closed either way; a file that could not be completed is
  // told on standard error, since a retried close could not mend it.
  if (!FinishBackend())
    Report("the output file could not be completed");
  {
    std::lock_guard<std::recursive_mutex> deliver(m_deliverMutex);
    m_notifier.Notify(m_direction == WaveDirection::Output ? MM_WOM_CLOSE : MM_WIM_CLOSE, 0);
  }
  return MMSYSERR_NOERROR;
}

// The generation tells a FinishHead waiting for m_deliverMutex that its header is gone. Every
// header is marked done before the first notice, and m_mutex is free during the notices so that a
// callback can queue headers again.
void WaveDriver::ReturnAll(std::unique_lock<std::mutex>& lock) {
  std::vector<WAVEHDR*> returned(m_queue.begin(), m_queue.end());
  m_queue.clear();
  ++m_generation;
  m_headOffset = 0;
  for (WAVEHDR* header : returned)
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  lock.unlock();
  UINT message = m_direction == WaveDirection::Output ? MM_WOM_DONE : MM_WIM_DATA;
  for (WAVEHDR* header : returned)
    m_notifier.Notify(message, reinterpret_cast<DWORD_PTR>(header));
  lock.lock();
}

// m_mutex is dropped first because m_deliverMutex must be taken before it. In that gap ReturnAll
// may empty the queue and the same header may be queued anew, so the pointer alone is not enough
// and the generation is compared too. The caller must look at the queue again afterwards.
void WaveDriver::FinishHead(std::unique_lock<std::mutex>& lock) {
  WAVEHDR* header = m_queue.front();
  uint64_t generation = m_generation;
  lock.unlock();
  {
    std::lock_guard<std::recursive_mutex> deliver(m_deliverMutex);
    lock.lock();
    bool stillHead = generation == m_generation && !m_queue.empty() && m_queue.front() == header;
    if (stillHead) {
      m_queue.pop_front();
      m_headOffset = 0;
      header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    }
    lock.unlock();
    if (stillHead)
      m_notifier.Notify(m_direction == WaveDirection::Output ? MM_WOM_DONE : MM_WIM_DATA,
                        reinterpret_cast<DWORD_PTR>(header));
  }
  lock.lock();
}

// Records the start on both clocks, so WaitUntilDue can measure from the same moment whichever one
// applies.
void WaveDriver::RestartScheduleLocked() {
  m_scheduleStart = std::chrono::steady_clock::now();
  m_manualStart = ManualClockMs();
  m_scheduled = 0;
}

bool WaveDriver::WaitUntilDue(std::unique_lock<std::mutex>& lock, DWORD bytes) {
  uint64_t target = m_scheduled + bytes;
  if (m_clock.manual) {
    // At 176400 bytes a second, a manual clock moved on by 10 ms allows 1764 bytes in all since
    // the schedule started.
    uint64_t allowed = (ManualClockMs() - m_manualStart) * m_format.nAvgBytesPerSec / 1000;
    if (target <= allowed)
      return true;
    // No timeout: the wait lasts until the manual clock advances or another change signals m_wake.
    m_wake.wait(lock);
    return false;
  }
  if (m_clock.factor <= 0.0)
    return true;
  // A factor of 2 halves the time: 88200 bytes at 176400 bytes a second are due after 0.25 s.
  double seconds = static_cast<double>(target) / m_format.nAvgBytesPerSec / m_clock.factor;
  auto due = m_scheduleStart +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  if (std::chrono::steady_clock::now() >= due)
    return true;
  m_wake.wait_until(lock, due);
  // False even when the time has come, because the lock was free during the wait and a reset or
  // close may have changed the state.
  return false;
}

DWORD WaveDriver::StepBytes(DWORD remaining) const {
  if (!m_clock.manual && m_clock.factor <= 0.0)
    return remaining;
  // 44100 Hz gives 441 frames, or 1764 bytes at 4 bytes each. A rate below 100 divides to zero,
  // and one frame is used so that the stream still moves.
  DWORD step = m_format.nSamplesPerSec / kStepsPerSecond * m_format.nBlockAlign;
  if (step == 0)
    step = m_format.nBlockAlign;
  return remaining < step ? remaining : step;
}

DWORD WaveDriver::DueBytesLocked() const {
  if (!KeepsWallClock())
    return 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_scheduleStart).count();
  const double due = seconds * m_clock.factor * m_format.nAvgBytesPerSec;
  if (due <= static_cast<double>(m_scheduled))
    return 0;
  const double ahead = due - static_cast<double>(m_scheduled);
  // Capped before the cast, since a double beyond the range of a DWORD has no defined conversion.
  // The rounding below then keeps whole frames: 1003 bytes at 4 a frame become 1000.
  const DWORD bytes = ahead >= 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(ahead);
  return bytes - bytes % m_format.nBlockAlign;
}

// Both counters grow together, but RestartScheduleLocked clears only m_scheduled, so the position
// GetPosition reports survives an idle spell.
void WaveDriver::MovedLocked(DWORD bytes) {
  m_scheduled += bytes;
  m_position += bytes;
}

}  // namespace audio
}  // namespace platform
