/*
 * Answers the list's questions about a column from one constant table whose row number is the
 * column number. GetColumnInfo fills just the fields that the caller's mask asks for, and
 * GetSortText picks one of two texts; both check the column first, as it indexes the table
 * directly. Get makes the shared object and Free ends it, after which pointers from earlier calls
 * must not be used.
 */
#include "filemanager/views/ColumnProvider.h"

#include "filemanager/items/ShellFolder.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

#include <new>

namespace {

struct ColumnRow {
  UINT title;
  int format;
  int widthAt176;  // pixels on a 176-pixel-wide screen
  DWORD kind;
  UINT shortSortText;
  UINT longSortText;
};

constexpr ColumnRow kColumns[kColumnCount] = {
    {IDS_FM_COLUMN_NAME, LVCFMT_LEFT, 112, kDisplayTitle, IDS_FM_BY_NAME, IDS_FM_SORT_BY_NAME},
    {IDS_FM_COLUMN_SIZE, LVCFMT_RIGHT, 59, kDisplaySize, IDS_FM_BY_SIZE, IDS_FM_SORT_BY_SIZE},
    {IDS_FM_COLUMN_TIME, LVCFMT_RIGHT, 78, kDisplayDate, IDS_FM_BY_TIME, IDS_FM_SORT_BY_TIME},
    {IDS_FM_COLUMN_ATTRIBUTES, LVCFMT_RIGHT, 42, kDisplayAttributes, IDS_FM_BY_ATTRIBUTES, IDS_FM_SORT_BY_ATTRIBUTES},
    {IDS_FM_COLUMN_TYPE, LVCFMT_LEFT, 100, kDisplayType, IDS_FM_BY_TYPE, IDS_FM_SORT_BY_TYPE},
};

// The widths were laid out for the 176-pixel screen.
constexpr int kDesignScreenWidth = 176;

ColumnProvider* s_provider = nullptr;

bool IsColumn(int column) {
  return column >= 0 && column < kColumnCount;
}

}  // namespace

ColumnProvider* ColumnProvider::Get() {
  // A failed allocation leaves the pointer null, so the next call tries again.
  if (!s_provider)
    s_provider = new (std::nothrow) ColumnProvider;
  return s_provider;
}

void ColumnProvider::Free() {
  delete s_provider;
  s_provider = nullptr;
}

int ColumnProvider::GetColumnInfo(int column, LVCOLUMNW* record) {
  if (!IsColumn(column) || !record)
    return -1;
  const ColumnRow& row = kColumns[column];
  if (record->mask & LVCF_FMT)
    record->fmt = row.format;
  // Multiplying first matters: 112 on a 240-pixel screen gives 26880 / 176 = 152, while 112 / 176
  // first would give 0.
  if (record->mask & LVCF_WIDTH)
    record->cx = row.widthAt176 * GetSystemMetrics(SM_CXSCREEN) / kDesignScreenWidth;
  if ((record->mask & LVCF_TEXT) && record->pszText && record->cchTextMax > 0)
    LoadResString(row.title, record->pszText, record->cchTextMax);
  // Here iOrder carries the kind, not a position in the header.
  if (record->mask & LVCF_ORDER)
    record->iOrder = static_cast<int>(row.kind);
  return 0;
}

int ColumnProvider::GetSortText(int column, WCHAR* buffer, BOOL shortForm) {
  if (!IsColumn(column) || !buffer)
    return -1;
  LoadResString(shortForm ? kColumns[column].shortSortText : kColumns[column].longSortText, buffer, kSortTextChars);
  return 0;
}

int ColumnProvider::Release() {
  return 0;
}
