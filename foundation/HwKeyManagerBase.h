// Hardware keys assigned to program commands: the interface of the one
// manager the application owns, and the records it works with.
#pragma once

#include <windows.h>

// Messages the manager sends to its target window.
constexpr UINT kHwKeyPressed = 0x8001;   // wParam key, lParam command (0: none); once per press
constexpr UINT kHwKeyReleased = 0x8002;  // the target answers non-zero when it handled the release
// The high word of the WM_COMMAND posted after a release the target did not
// handle.
constexpr WPARAM kHwKeyCommandMark = 0x06660000;

// The application buttons, always the first fifteen rows of the table.
constexpr UINT kFirstAppButton = 0xC1;
constexpr UINT kAppButtonCount = 15;

// One command that a key can be assigned to (the application's table).
struct ButtonCommand {
  DWORD command;     // WM_COMMAND id (1205-1211: transport keys, pressed and released)
  DWORD nameId;      // string resource of its name in the buttons dialog
  DWORD defaultKey;  // virtual-key code, 0 = none
  DWORD icon;        // image index in the command image list
};

// One row of the assignment table.
struct HwKeyEntry {
  DWORD vk;
  DWORD command;  // 0 = none
  BYTE grabbed;   // registered as this program's hot key
  BYTE pressed;   // a press was reported and its release not yet
};

// "HwKeys" holds count of these, little-endian, in table order.
struct HwKeyRecord {
  DWORD vk;
  DWORD command;
};
static_assert(sizeof(HwKeyRecord) == 8, "stored key record");

class HwKeyManagerBase {
 public:
  virtual ~HwKeyManagerBase() = default;
  // Looks up the platform's "UnregisterFunc1"; without it the manager loads
  // and saves but grabs nothing and passes every message. Always TRUE.
  virtual BOOL Init() = 0;
  // Reads "HwKeys" under HKLM appKeyPath (copied). passThroughKeys (borrowed,
  // zero-terminated, may be null) are keys redirected to the target. FALSE
  // when the stored table is missing or malformed: the fifteen application
  // buttons without commands are then in place for SetDefaults.
  virtual BOOL Load(const WCHAR* appKeyPath, const UINT* passThroughKeys) = 0;
  virtual BOOL Save() = 0;
  // TRUE: translate and dispatch the message as usual; FALSE: consumed.
  virtual BOOL PreTranslateMessage(const MSG* message) = 0;
  // Answers the previous target; grabbed buttons move to the new one.
  virtual HWND SetTargetWindow(HWND window) = 0;
  virtual void ClearPressed() = 0;
  virtual void GrabAll() = 0;
  virtual void ReleaseAll() = 0;
  virtual void GrabAssigned() = 0;
  virtual void ReleaseUnassigned() = 0;
  // The assignment dialog over this manager; *dialog gets it (owned by the
  // caller), null when it cannot be made.
  virtual BOOL CreateAssignDialog(void** dialog, HWND parent, const ButtonCommand* commands, int count,
                                  int pageMode, DWORD reserved, HIMAGELIST imageList) = 0;
  virtual BOOL SetDefaults(const ButtonCommand* commands, int count) = 0;
  virtual void Enable(BOOL on) = 0;
  virtual BOOL GetKeyForCommand(DWORD command, UINT* vk) = 0;
  // Deletes the manager.
  virtual void Release() = 0;

  // A copy of the table's assignments for RestoreAssignments (the caller
  // delete[]s it); null when there is no table or no memory.
  [[nodiscard]] virtual HwKeyRecord* CopyAssignments(int* count) const = 0;
  // Puts a copy back as the whole table; the application buttons' hot keys
  // follow it. FALSE for a copy without the fifteen application buttons.
  virtual BOOL RestoreAssignments(const HwKeyRecord* records, int count) = 0;
};

// A flag of CreateAssignDialog's reserved word: the dialog's Done keeps the
// table in the manager without storing it, for a caller that stores it (or
// puts the old one back) when its own dialog ends.
constexpr DWORD kAssignDialogDefersSave = 0x1;
