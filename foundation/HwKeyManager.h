// The hardware-buttons manager: keeps which key runs which command, stores
// it in the registry value "HwKeys", takes the assigned application buttons
// from the shell as hot keys of the target window, and turns presses and
// releases of assigned keys into kHwKeyPressed / kHwKeyReleased for the
// target. UI thread only.
#pragma once

#include "foundation/HwKeyManagerBase.h"
#include "foundation/RecordArray.h"

typedef BOOL (*UnregisterFunc1Function)(UINT modifiers, UINT key);

class HwKeyManager final : public HwKeyManagerBase {
 public:
  HwKeyManager();
  ~HwKeyManager() override;
  HwKeyManager(const HwKeyManager&) = delete;
  HwKeyManager& operator=(const HwKeyManager&) = delete;

  BOOL Init() override;
  BOOL Load(const WCHAR* appKeyPath, const UINT* passThroughKeys) override;
  BOOL Save() override;
  BOOL PreTranslateMessage(const MSG* message) override;
  HWND SetTargetWindow(HWND window) override;
  void ClearPressed() override;
  void GrabAll() override;
  void ReleaseAll() override;
  void GrabAssigned() override;
  void ReleaseUnassigned() override;
  BOOL CreateAssignDialog(void** dialog, HWND parent, const ButtonCommand* commands, int count, int pageMode,
                          DWORD reserved, HIMAGELIST imageList) override;
  BOOL SetDefaults(const ButtonCommand* commands, int count) override;
  void Enable(BOOL on) override;
  BOOL GetKeyForCommand(DWORD command, UINT* vk) override;
  void Release() override;

  // Application buttons only: takes the key from the shell for the target.
  void GrabKey(UINT vk);
  // Application buttons only: gives the key back to the shell.
  void ReleaseKey(UINT vk);
  void AssignKey(UINT vk, DWORD command);
  void UnassignKey(UINT vk);
  BOOL GetCommandForKey(UINT vk, DWORD* command);

  [[nodiscard]] HwKeyRecord* CopyAssignments(int* count) const override;
  BOOL RestoreAssignments(const HwKeyRecord* records, int count) override;

  int GetCount() const { return m_table.count; }
  const HwKeyEntry* GetEntry(int row) const { return row >= 0 && row < m_table.count ? &m_table.items[row] : nullptr; }

  // Lets tests stand in for the platform's UnregisterFunc1 (null: inert).
  void SetUnregisterFunction(UnregisterFunc1Function function) { m_unregisterFunc = function; }

 private:
  BOOL IsActive() const { return m_unregisterFunc && m_table.count > 0; }
  HwKeyEntry* RowOfKey(UINT vk);
  void ResetToAppButtons();
  BOOL PassThrough(const MSG* message);
  BOOL OnHotKey(const MSG* message);
  BOOL OnKeyDown(const MSG* message);
  BOOL OnKeyUp(const MSG* message);
  // kHwKeyReleased, and the WM_COMMAND when the target did not handle it.
  void ReportRelease(HwKeyEntry* row);

  HWND m_target;
  UnregisterFunc1Function m_unregisterFunc;
  WCHAR* m_appKeyPath;
  RecordArray<HwKeyEntry> m_table;
  const UINT* m_passThroughKeys;
  BYTE m_captureAll;
  BYTE m_enabled;
};

// A new manager, or null.
HwKeyManager* CreateHwKeyManager();

// The text shown for a key: FALSE for keys without a name or a buffer too
// small.
BOOL GetKeyName(UINT vk, WCHAR* out, int size);
