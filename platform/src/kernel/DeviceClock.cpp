// The device's clock and time zone, kept in <root>/clock:
//
//   host-base <ticks>
//   device-base <ticks>
//   factor <decimal>
//   zone host | zone <minutes east of UTC>
//
// Every process reads the file again when it changes (checked by its status
// on each read of the clock), so a clock set by the device tool reaches the
// running programs and the notification service at once.

#include "device/HostFile.h"

#include <vocel/device.h>
#include <vocel/deviceclock.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace device {

namespace {

constexpr long long kTicksPerSecond = 10000000;
constexpr long long kTicksPerMinute = 60 * kTicksPerSecond;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
// The last time a SYSTEMTIME can hold (30827-12-31).
constexpr long long kLastTicks = 0x7FFF35F4F06C7FFFLL;
// No setting is longer.
constexpr size_t kMaxFileBytes = 4096;
// A fixed zone lies within a day of UTC.
constexpr int kMaxBiasMinutes = 24 * 60;

struct ClockCache {
  std::mutex mutex;
  std::string path;
  bool present = false;
  dev_t deviceId = 0;
  ino_t inode = 0;
  timespec modified = {};
  off_t size = 0;
  ClockSetting setting;
};

ClockCache& Cache() {
  static ClockCache* cache = new ClockCache;  // read by threads that may outlive static destructors
  return *cache;
}

bool SameStatus(const ClockCache& cache, const struct stat& status) {
  return cache.present && cache.deviceId == status.st_dev && cache.inode == status.st_ino &&
         cache.modified.tv_sec == status.st_mtim.tv_sec && cache.modified.tv_nsec == status.st_mtim.tv_nsec &&
         cache.size == status.st_size;
}

bool ParseSetting(const std::string& text, ClockSetting* setting) {
  std::istringstream lines(text);
  std::string line;
  ClockSetting parsed;
  int seen = 0;
  while (std::getline(lines, line)) {
    char key[16] = {};
    char value[64] = {};
    if (line.empty())
      continue;
    if (std::sscanf(line.c_str(), "%15s %63s", key, value) != 2)
      return false;
    char* end = nullptr;
    errno = 0;
    if (std::strcmp(key, "host-base") == 0) {
      parsed.hostBase = std::strtoll(value, &end, 10);
    } else if (std::strcmp(key, "device-base") == 0) {
      parsed.deviceBase = std::strtoll(value, &end, 10);
    } else if (std::strcmp(key, "factor") == 0) {
      parsed.factor = std::strtod(value, &end);
      if (!std::isfinite(parsed.factor) || parsed.factor < 0)
        return false;
    } else if (std::strcmp(key, "zone") == 0) {
      parsed.hostZone = std::strcmp(value, "host") == 0;
      if (parsed.hostZone)
        continue;
      long bias = std::strtol(value, &end, 10);
      if (bias < -kMaxBiasMinutes || bias > kMaxBiasMinutes)
        return false;
      parsed.zoneBiasMinutes = static_cast<int>(bias);
    } else {
      return false;
    }
    if (errno != 0 || !end || *end != '\0')
      return false;
    ++seen;
  }
  if (seen == 0)
    return false;
  *setting = parsed;
  return true;
}

// The setting of the root in force, read again when its file changed. A
// file that cannot be parsed leaves the host clock in force and says so
// once per change.
ClockSetting LoadSetting() {
  ClockCache& cache = Cache();
  const std::string path = ClockPath();
  std::lock_guard<std::mutex> guard(cache.mutex);
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    cache.present = false;
    cache.path = path;
    return ClockSetting();
  }
  if (cache.path == path && SameStatus(cache, status))
    return cache.setting;
  ClockSetting setting;
  std::string text;
  if (!ReadSmallHostFile(path, kMaxFileBytes, &text) || !ParseSetting(text, &setting)) {
    setting = ClockSetting();
    std::fprintf(stderr, "device clock: %s cannot be read; the host clock is in force\n", path.c_str());
  }
  cache.path = path;
  cache.present = true;
  cache.deviceId = status.st_dev;
  cache.inode = status.st_ino;
  cache.modified = status.st_mtim;
  cache.size = status.st_size;
  cache.setting = setting;
  return setting;
}

// Within the times a SYSTEMTIME can hold, however fast the clock runs.
long long DeviceTicksAt(const ClockSetting& setting, long long hostTicks) {
  long double elapsed = static_cast<long double>(hostTicks - setting.hostBase) * setting.factor;
  long double ticks = static_cast<long double>(setting.deviceBase) + elapsed;
  if (ticks <= 0)
    return 0;
  if (ticks >= static_cast<long double>(kLastTicks))
    return kLastTicks;
  return setting.factor == 1.0 ? setting.deviceBase + (hostTicks - setting.hostBase) : static_cast<long long>(ticks);
}

long long HostZoneOffsetAt(long long utcTicks) {
  time_t seconds = static_cast<time_t>(utcTicks / kTicksPerSecond - kSecondsFrom1601To1970);
  tm local;
  if (!localtime_r(&seconds, &local))
    return 0;
  return static_cast<long long>(local.tm_gmtoff) * kTicksPerSecond;
}

long long OffsetAt(const ClockSetting& setting, long long utcTicks) {
  return setting.hostZone ? HostZoneOffsetAt(utcTicks) : setting.zoneBiasMinutes * kTicksPerMinute;
}

// A process's own change is seen at once, whatever the file system's
// time-stamp granularity.
void ForgetCachedSetting() {
  ClockCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.mutex);
  cache.present = false;
}

// The setting whose clock reads deviceTicks now, with factor and zone kept.
ClockSetting Rebased(ClockSetting setting, long long deviceTicks) {
  setting.hostBase = HostNowTicks();
  setting.deviceBase = deviceTicks;
  return setting;
}

}  // namespace

std::string ClockPath() {
  return Root() + "/clock";
}

ClockSetting CurrentClockSetting() {
  return LoadSetting();
}

bool SaveClockSetting(const ClockSetting& setting) {
  if (!std::isfinite(setting.factor) || setting.factor < 0 || setting.zoneBiasMinutes < -kMaxBiasMinutes ||
      setting.zoneBiasMinutes > kMaxBiasMinutes || setting.deviceBase < 0 || setting.deviceBase > kLastTicks)
    return false;
  std::ostringstream text;
  text.precision(17);
  text << "host-base " << setting.hostBase << "\n"
       << "device-base " << setting.deviceBase << "\n"
       << "factor " << setting.factor << "\n"
       << "zone ";
  if (setting.hostZone)
    text << "host\n";
  else
    text << setting.zoneBiasMinutes << "\n";
  if (!ReplaceHostFile(ClockPath(), text.str()))
    return false;
  ForgetCachedSetting();
  return true;
}

bool ResetClock() {
  bool removed = unlink(ClockPath().c_str()) == 0 || errno == ENOENT;
  ForgetCachedSetting();
  return removed;
}

long long HostNowTicks() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (now.tv_sec + kSecondsFrom1601To1970) * kTicksPerSecond + now.tv_nsec / 100;
}

long long DeviceNowTicks() {
  return DeviceTicksAt(LoadSetting(), HostNowTicks());
}

long long LocalOffsetTicks(long long utcTicks) {
  return OffsetAt(LoadSetting(), utcTicks);
}

long long DeviceLocalNowTicks() {
  ClockSetting setting = LoadSetting();
  long long utc = DeviceTicksAt(setting, HostNowTicks());
  return utc + OffsetAt(setting, utc);
}

bool SetDeviceTime(long long utcTicks) {
  return SaveClockSetting(Rebased(LoadSetting(), utcTicks));
}

// The offset is that of the instant itself: the offset at "local read as
// UTC" is right except within hours of a change, where a second look
// settles it.
bool SetDeviceLocalTime(long long localTicks) {
  ClockSetting setting = LoadSetting();
  long long guess = localTicks - OffsetAt(setting, localTicks);
  return SaveClockSetting(Rebased(setting, localTicks - OffsetAt(setting, guess)));
}

bool AdvanceDeviceTime(long long ticks) {
  ClockSetting setting = LoadSetting();
  return SaveClockSetting(Rebased(setting, DeviceTicksAt(setting, HostNowTicks()) + ticks));
}

bool SetClockFactor(double factor) {
  ClockSetting setting = LoadSetting();
  setting = Rebased(setting, DeviceTicksAt(setting, HostNowTicks()));
  setting.factor = factor;
  return SaveClockSetting(setting);
}

bool SetDeviceZone(bool hostZone, int biasMinutes) {
  ClockSetting setting = LoadSetting();
  setting.hostZone = hostZone;
  setting.zoneBiasMinutes = hostZone ? 0 : biasMinutes;
  return SaveClockSetting(setting);
}

}  // namespace device
