// Keeping the device awake during long operations, and the idle timer.
//
// The former time-outs are kept in the registry backup key while they are
// changed, so that a run that ends in the middle of an operation (a crash,
// the battery taken out) leaves what is needed to put them back at the
// next start; an existing backup is never overwritten.

#include "filemanager/system/SystemUtilities.h"

#include "foundation/RegKey.h"

namespace {

constexpr DWORD kAwakeSeconds = 32000;
constexpr DWORD kIdleResetIntervalMs = 1000;
constexpr WORD kIdleTimerResetOrdinal = 2006;

constexpr WCHAR kTimeoutsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Power\\Timeouts";
constexpr WCHAR kBackupKey[] = u"SOFTWARE\\Tarvo\\Shell\\SystemBackup";
constexpr WCHAR kReloadEvent[] = u"PowerManager/ReloadActivityTimeouts";
const WCHAR* const kPowerTimeouts[] = {u"ACUserIdle",     u"BattUserIdle", u"ACSystemIdle",
                                       u"BattSystemIdle", u"ACSuspend",    u"BattSuspend"};
// The idle time-outs' backups, named like their registry values.
constexpr WCHAR kBatteryIdleBackup[] = u"BattPowerOff";
constexpr WCHAR kExternalIdleBackup[] = u"ExtPowerOff";

struct KeepAwakeState {
  DWORD active;
  DWORD batteryIdle;
  DWORD externalIdle;
  DWORD changed;
};
KeepAwakeState s_awake = {0, 0, 0, 0};
DWORD s_lastIdleReset = 0;
bool s_idleResetDone = false;

void TellPowerManager() {
  HANDLE reload = CreateEventW(nullptr, FALSE, FALSE, kReloadEvent);
  if (!reload)
    return;
  SetEvent(reload);
  CloseHandle(reload);
}

void SetIdleTimeouts(DWORD battery, DWORD external) {
  SystemParametersInfoW(SPI_SETBATTERYIDLETIMEOUT, battery, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  SystemParametersInfoW(SPI_SETEXTERNALIDLETIMEOUT, external, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

// Copies value into the backup key unless a backup of it is there already.
void BackUp(RegKey* backup, const WCHAR* name, DWORD value) {
  DWORD kept;
  if (!backup->QueryDword(name, &kept))
    backup->SetDword(name, value);
}

// Takes a value's backup out of the key; false when there is none.
bool TakeBackup(RegKey* backup, const WCHAR* name, DWORD* value) {
  if (!backup->QueryDword(name, value))
    return false;
  backup->DeleteValue(name);
  return true;
}

// Opens the power manager's key for writing, without making it: a device
// without one has no time-outs to change.
bool OpenTimeouts(RegKey* timeouts) {
  return timeouts->Open(nullptr, FALSE) && timeouts->Open(nullptr, TRUE);
}

void SuspendPowerTimeouts() {
  RegKey timeouts(kTimeoutsKey, HKEY_LOCAL_MACHINE);
  if (!OpenTimeouts(&timeouts))
    return;
  RegKey backup(kBackupKey, HKEY_LOCAL_MACHINE);
  if (!backup.Open(nullptr, TRUE))
    return;  // without a backup nothing may be changed
  for (const WCHAR* name : kPowerTimeouts) {
    DWORD value;
    if (!timeouts.QueryDword(name, &value))
      continue;
    BackUp(&backup, name, value);
    timeouts.SetDword(name, 0);
  }
  TellPowerManager();
}

void RestorePowerTimeoutValues() {
  RegKey timeouts(kTimeoutsKey, HKEY_LOCAL_MACHINE);
  if (!OpenTimeouts(&timeouts))
    return;
  RegKey backup(kBackupKey, HKEY_LOCAL_MACHINE);
  if (backup.Open(nullptr, TRUE)) {
    for (const WCHAR* name : kPowerTimeouts) {
      DWORD value;
      if (TakeBackup(&backup, name, &value))
        timeouts.SetDword(name, value);
    }
  }
  TellPowerManager();
}

void BackUpIdleTimeouts(DWORD battery, DWORD external) {
  RegKey backup(kBackupKey, HKEY_LOCAL_MACHINE);
  if (!backup.Open(nullptr, TRUE))
    return;
  BackUp(&backup, kBatteryIdleBackup, battery);
  BackUp(&backup, kExternalIdleBackup, external);
}

void DropIdleBackups() {
  RegKey backup(kBackupKey, HKEY_LOCAL_MACHINE);
  DWORD ignored;
  if (backup.Open(nullptr, TRUE)) {
    TakeBackup(&backup, kBatteryIdleBackup, &ignored);
    TakeBackup(&backup, kExternalIdleBackup, &ignored);
  }
}

bool HasBackups() {
  RegKey backup(kBackupKey, HKEY_LOCAL_MACHINE);
  if (!backup.Open(nullptr, FALSE))
    return false;
  DWORD value;
  for (const WCHAR* name : kPowerTimeouts) {
    if (backup.QueryDword(name, &value))
      return true;
  }
  return backup.QueryDword(kBatteryIdleBackup, &value) || backup.QueryDword(kExternalIdleBackup, &value);
}

}  // namespace

int KeepAwake(BOOL on) {
  if (on) {
    if (s_awake.active)
      return 1;
    s_awake.active = 1;
    s_awake.changed = 0;
    bool read = SystemParametersInfoW(SPI_GETBATTERYIDLETIMEOUT, 0, &s_awake.batteryIdle, 0) &&
                SystemParametersInfoW(SPI_GETEXTERNALIDLETIMEOUT, 0, &s_awake.externalIdle, 0);
    if (read && s_awake.batteryIdle != 0) {
      BackUpIdleTimeouts(s_awake.batteryIdle, s_awake.externalIdle);
      SetIdleTimeouts(kAwakeSeconds, kAwakeSeconds);
      s_awake.changed = 1;
    }
    ResetIdleTimer();
    SuspendPowerTimeouts();
    return read ? 1 : 0;
  }
  if (!s_awake.active)
    return 1;
  if (s_awake.changed) {
    s_awake.changed = 0;
    SetIdleTimeouts(s_awake.batteryIdle, s_awake.externalIdle);
    DropIdleBackups();
  }
  RestorePowerTimeoutValues();
  s_awake.active = 0;
  return 1;
}

void RestorePowerTimeouts() {
  if (s_awake.active || !HasBackups())
    return;
  RegKey backup(kBackupKey, HKEY_LOCAL_MACHINE);
  DWORD battery;
  DWORD external;
  if (backup.Open(nullptr, TRUE) && backup.QueryDword(kBatteryIdleBackup, &battery) &&
      backup.QueryDword(kExternalIdleBackup, &external))
    SetIdleTimeouts(battery, external);
  DropIdleBackups();
  RestorePowerTimeoutValues();
}

void ResetIdleTimer() {
  DWORD now = GetTickCount();
  if (s_idleResetDone && now - s_lastIdleReset < kIdleResetIntervalMs)
    return;
  static auto reset = reinterpret_cast<void (*)()>(
      GetProcAddressW(LoadLibraryW(u"aygshell.dll"), MAKEINTRESOURCEW(kIdleTimerResetOrdinal)));
  if (reset)
    reset();
  s_lastIdleReset = now;
  s_idleResetDone = true;
}

void ForgetIdleTimerReset() { s_idleResetDone = false; }
