// The base of the properties dialogs of storages and items: counts the
// files, folders and bytes below the items inside its own message handling
// (yielding to the queue at most every kCountPumpMs, so the user can close
// the dialog during a long count), shows sizes in readable units and the
// share of the storage they take in an owner-drawn usage bar. UI thread only.
#pragma once

#include <windows.h>

#include "filemanager/items/ShellItem.h"
#include "foundation/Dialog.h"
#include "foundation/TextFit.h"

// Commands of the count: count the first item's path as a folder, count
// the items, show the counts.
constexpr UINT kCountFolderCommand = 22;
constexpr UINT kCountItemsCommand = 23;
constexpr UINT kShowCountsCommand = 24;
constexpr DWORD kCountPumpMs = 401;

// Usage bar colours: above kUsageWarnPercent dark red, else green.
constexpr COLORREF kUsageWarnColour = RGB(0xA2, 0, 0);
constexpr COLORREF kUsageFineColour = RGB(0x27, 0x94, 0x32);
constexpr float kUsageWarnPercent = 75.0f;

// "%u bytes" below 1 kB, "%.2f kB (%u bytes)" below 1 MB, "%.2f MB (%.2f kB)"
// below 1 GB, else "%.2f GB (%.2f MB)"; out holds kSizeTextChars.
constexpr int kSizeTextChars = 64;
void FormatSizeText(WCHAR* out, ULONGLONG bytes);
// The share of a storage of storageKb that bytes take, 0 to 100 (0 for an
// unknown, empty storage).
float UsagePercent(ULONGLONG bytes, float storageKb);
// The used share of a storage of the given total and free bytes; a full
// storage is all used, one of no size none.
float StorageUsagePercent(ULONGLONG total, ULONGLONG free);
COLORREF UsageBarColour(float percent);

class PropertiesDialog : public Dialog {
 public:
  // items are borrowed; *changedOut becomes 1 when attributes were written.
  PropertiesDialog(UINT resId, HWND owner, ShellItem* const* items, UINT count, DWORD* changedOut);
  ~PropertiesDialog() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void Layout() override;

  virtual BOOL DrawItem(const DRAWITEMSTRUCT* item);
  // The brush of a label control, or 0 for the default.
  virtual HBRUSH OnCtlColor(HDC dc, HWND control);

  // While the dialog counts inside a command (for tests and the owner).
  BOOL IsCounting() const { return m_countDepth > 0; }
  DWORD FileCount() const { return m_fileCount; }
  DWORD FolderCount() const { return m_folderCount; }
  ULONGLONG TotalBytes() const { return m_totalBytes; }
  float Percent() const { return m_usagePercent; }

 protected:
  // Counts everything below folder (a path); stops when m_stop is set.
  void CountFolder(const WCHAR* folder);
  void CountItems();
  void ShowCounts();
  // Recomputes the usage share (unless fixed) and redraws the bar.
  void UpdateUsageBar();
  // The size of the storages the items lie on, shown in 4169.
  void ShowStorageSize();
  // Lets queued messages through, at most every kCountPumpMs; sets m_stop
  // when the window went or a closing command waits.
  void PumpDuringCount();
  // The labels drawn in blue: a zero-terminated list.
  virtual const int* LabelIds() const;
  void SetLabelBrush();
  // Shows text in the control id in the form that fits its width (kept
  // whole, so that the form follows the width at every layout).
  void SetValueText(int id, const WCHAR* text, ValueShape shape);

  // The rows from the template, with the room their texts need: a label
  // column as wide as its widest label, the attribute boxes in one column
  // when two do not fit, values in the form that fits, and rows that need
  // more lines pushing the rows below them down.
  void WidenLabelColumn(int margin);
  void StackAttributeBoxes(int margin);
  void FitValues();

  DWORD m_fileCount = 0;
  DWORD m_folderCount = 0;
  ULONGLONG m_totalBytes = 0;
  ULONGLONG m_nonRomBytes = 0;
  DWORD m_lastPump;
  ShellItem* const* m_items;
  UINT m_count;
  WCHAR m_path[MAX_PATH] = {};
  DWORD* m_changedOut;
  HICON m_icon = nullptr;
  float m_usagePercent = 0.0f;
  float m_storageKb = 0.0f;
  BOOL m_fixedPercent = FALSE;  // the storage dialog's share comes from free space
  BOOL m_stop = FALSE;
  HBRUSH m_labelBrush = nullptr;
  int m_countDepth = 0;
  WCHAR m_countsFormat[128] = {};

 private:
  struct ValueText {
    int id;
    ValueShape shape;
    WCHAR text[MAX_PATH];
  };
  static constexpr int kMaxValueTexts = 12;
  ValueText m_values[kMaxValueTexts] = {};
  int m_valueCount = 0;
};
