// User notifications: the device's notification service starts a program
// at a given local time. The store persists in the device root, so a
// notification outlives the program that set it, the service and the host.
//
// What this layer carries out: time triggers (CNT_TIME). At the trigger's
// local start time (the device clock and zone, vocel/deviceclock.h) the
// service wakes the device when it sleeps, starts lpszApplication with
// lpszArguments as its whole command line, and removes the notification.
// A trigger whose time passed while no service ran fires when the service
// next starts. The user-notification part (dialog, sound, LED) is stored and
// read back, but nothing is shown or played.
#pragma once

#include "windows.h"

// Trigger types.
#define CNT_EVENT 1
#define CNT_TIME 2
#define CNT_PERIOD 3
#define CNT_CLASSICTIME 4

#define NOTIFICATION_EVENT_NONE 0

// Actions of the user-notification part.
#define PUN_LED 1
#define PUN_VIBRATE 2
#define PUN_DIALOG 4
#define PUN_SOUND 8
#define PUN_REPEAT 16
#define PUN_PRIVATE 32

// dwStatus of a read-back notification.
#define CNS_SIGNALLED 1

typedef struct UserNotificationType {
  DWORD ActionFlags;
  WCHAR* pwszDialogTitle;
  WCHAR* pwszDialogText;
  WCHAR* pwszSound;
  DWORD nMaxSound;
  DWORD dwReserved;
} CE_USER_NOTIFICATION, *PCE_USER_NOTIFICATION;

typedef struct UserNotificationTrigger {
  DWORD dwSize;  // sizeof(CE_NOTIFICATION_TRIGGER)
  DWORD dwType;
  DWORD dwEvent;
  WCHAR* lpszApplication;
  WCHAR* lpszArguments;
  SYSTEMTIME stStartTime;  // local time
  SYSTEMTIME stEndTime;    // local time; all zero for none
} CE_NOTIFICATION_TRIGGER, *PCE_NOTIFICATION_TRIGGER;

typedef struct UserNotificationInfoHeader {
  HANDLE hNotification;
  DWORD dwStatus;
  CE_NOTIFICATION_TRIGGER* pcent;
  CE_USER_NOTIFICATION* pceun;
} CE_NOTIFICATION_INFO_HEADER, *PCE_NOTIFICATION_INFO_HEADER;

// The longest application path and argument text a notification holds, in
// characters without the terminator.
#define CE_NOTIFICATION_MAX_APPLICATION (MAX_PATH - 1)
#define CE_NOTIFICATION_MAX_ARGUMENTS 32767

// Sets a new notification (hNotification 0) or replaces an existing one
// (keeping its handle); returns the handle, or null with the last error:
// ERROR_INVALID_PARAMETER (no trigger, a wrong dwSize, no application, a
// text too long, a start or end time out of range), ERROR_NOT_SUPPORTED
// (a trigger type other than CNT_TIME), ERROR_INVALID_HANDLE (replacing a
// notification that is gone), ERROR_SERVICE_NOT_ACTIVE (the notification
// service cannot be started; nothing is stored), ERROR_CANTWRITE (the store
// refused the write).
HANDLE CeSetUserNotificationEx(HANDLE hNotification, CE_NOTIFICATION_TRIGGER* pcnt, CE_USER_NOTIFICATION* pceun);

// Removes a notification; ERROR_INVALID_HANDLE when there is no such one.
BOOL CeClearUserNotification(HANDLE hNotification);

// The handles of every stored notification, oldest first. *pcHandlesNeeded
// gets their number; fails with ERROR_INSUFFICIENT_BUFFER when cHandles is
// smaller (nothing is copied then).
BOOL CeGetUserNotificationHandles(HANDLE* rghNotifications, DWORD cHandles, LPDWORD pcHandlesNeeded);

// Reads one notification into pBuffer: a CE_NOTIFICATION_INFO_HEADER whose
// pointers lead to the trigger, the user-notification part and their texts,
// all inside pBuffer. *pcBytesNeeded gets the size; fails with
// ERROR_INSUFFICIENT_BUFFER when cBufferSize is smaller, ERROR_INVALID_HANDLE
// when there is no such notification.
BOOL CeGetUserNotification(HANDLE hNotification, DWORD cBufferSize, LPDWORD pcBytesNeeded, LPBYTE pBuffer);
