// The file list's columns (UiObjectId 2): titles, formats, widths and the
// display-name kind of each of the five columns, and the texts of the sort
// orders. One stateless object for the process, made on first request.
#pragma once

#include <windows.h>

#include <commctrl.h>

constexpr int kColumnCount = 5;
constexpr int kSortTextChars = 64;

class ColumnProvider final {
 public:
  // Fills column's fields by its mask: LVCF_FMT the format, LVCF_WIDTH the
  // width for this screen's width, LVCF_TEXT the title (at most cchTextMax
  // characters with the NUL), LVCF_ORDER the column's display-name kind.
  // 0, or -1 for a column outside 0-4 or without a record.
  virtual int GetColumnInfo(int column, LVCOLUMNW* record);
  // "by Name" (short form) or "Sort by Name" into buffer (kSortTextChars).
  // 0, or -1 for a column outside 0-4 or without a buffer.
  virtual int GetSortText(int column, WCHAR* buffer, BOOL shortForm);
  // The provider lives for the process: nothing to free. 0.
  virtual int Release();

  // The provider, made on the first call; null when it cannot be made.
  static ColumnProvider* Get();
  // Frees the provider (library shutdown).
  static void Free();

 private:
  ColumnProvider() = default;
  virtual ~ColumnProvider() = default;
};
