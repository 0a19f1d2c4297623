// The base of the properties dialogs: counting, sizes and the usage bar.

#include "filemanager/properties/PropertiesDialog.h"

#include "foundation/DialogUnits.h"
#include "foundation/FileFinder.h"
#include "foundation/LayoutScale.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

#include <algorithm>
#include <cwchar>

namespace {

// Counts files, folders and bytes below a set of items and shows them as texts and an owner-drawn
// bar. The count runs inside a command handler: CountFolder and CountItems add to shared totals
// and call PumpDuringCount as they go, which posts the command that shows interim figures and
// dispatches queued messages. m_stop is the flag that ends the counting loops, whichever message
// handler set it. ShowStorageSize has to fill m_storageKb before a computed share can be more than
// 0. Value texts are kept whole in m_values, so that each Layout can fit them again.
constexpr double kKilo = 1024.0;
constexpr ULONGLONG kKiloBytes = 1024;
constexpr ULONGLONG kMegaBytes = 1024 * 1024;
constexpr ULONGLONG kGigaBytes = 1024 * 1024 * 1024;
// Files with either bit count in the total size but not in m_nonRomBytes, so they do not raise the
// usage share.
constexpr DWORD kRomAttributes = FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE;
constexpr COLORREF kLabelColour = RGB(0, 0, 0xFF);
constexpr int kBarInset = 2;
constexpr int kBarTextIndentBorders = 10;
constexpr int kStorageSizeGapUnits = 3;

// Controls stretched to the right margin; the usage bar stops before the
// storage's size, which stands at that margin.
const int kStretched[] = {IDC_PROP_NAME,     IDC_PROP_TYPE,    IDC_PROP_LOCATION, IDC_PROP_SIZE,
                          IDC_PROP_CONTAINS, IDC_PROP_CREATED, IDC_PROP_MODIFIED, IDC_PROP_ACCESSED,
                          IDC_PROP_TOTAL,    IDC_PROP_USED,    IDC_PROP_FREE,     0};
// The labels of the left column, and the controls of the column beside it.
const int kColumnLabels[] = {IDC_PROP_TYPE_LABEL,     IDC_PROP_LOCATION_LABEL, IDC_PROP_SIZE_LABEL,
                             IDC_PROP_CONTAINS_LABEL, IDC_PROP_CREATED_LABEL,  IDC_PROP_MODIFIED_LABEL,
                             IDC_PROP_ACCESSED_LABEL, IDC_PROP_TOTAL_LABEL,    IDC_PROP_USED_LABEL,
                             IDC_PROP_FREE_LABEL,     IDC_PROP_ATTRIBUTES_LABEL, 0};
const int kValueColumn[] = {IDC_PROP_TYPE,     IDC_PROP_LOCATION, IDC_PROP_SIZE,      IDC_PROP_CONTAINS,
                            IDC_PROP_CREATED,  IDC_PROP_MODIFIED, IDC_PROP_ACCESSED,  IDC_PROP_TOTAL,
                            IDC_PROP_USED,     IDC_PROP_FREE,     IDC_PROP_READ_ONLY, IDC_PROP_ARCHIVE,
                            IDC_PROP_HIDDEN,   IDC_PROP_SYSTEM,   IDC_PROP_ROM,       0};
// The attribute boxes, in the order they stand in one column.
const int kAttributeBoxes[] = {IDC_PROP_READ_ONLY, IDC_PROP_ARCHIVE, IDC_PROP_HIDDEN, IDC_PROP_SYSTEM, IDC_PROP_ROM};
constexpr int kAttributeBoxCount = sizeof kAttributeBoxes / sizeof kAttributeBoxes[0];
constexpr int kTextChars = 128;

const int kBaseLabels[] = {IDC_PROP_TYPE_LABEL,  IDC_PROP_LOCATION_LABEL, IDC_PROP_CONTAINS_LABEL,
                           IDC_PROP_TOTAL_LABEL, IDC_PROP_USED_LABEL,     IDC_PROP_FREE_LABEL,
                           0};

// The control's place in the dialog's client area.
RECT BoxOf(HWND dialog, HWND control) {
  RECT box;
  GetWindowRect(control, &box);
  // A null source means screen coordinates, and the RECT is converted as two points. The result is
  // relative to the dialog's client area, which is what SetWindowPos in PlaceBox expects for a
  // child control.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
  return box;
}

void PlaceBox(HWND control, const RECT& box) {
  SetWindowPos(control, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Measures at most the first 127 characters; the zeroed buffer makes a failed read count as empty
// text.
int OwnTextWidth(HWND control) {
  WCHAR text[kTextChars] = {};
  GetWindowTextW(control, text, kTextChars);
  return TextWidth(control, text);
}

// Matches only commands posted to the dialog itself. A standard button sends its WM_COMMAND
// instead, so that one reaches OnCommand through dispatch and sets m_stop there.
BOOL IsClosingCommand(const MSG& msg, HWND dialog) {
  if (msg.message != WM_COMMAND || msg.hwnd != dialog)
    return FALSE;
  UINT command = LOWORD(msg.wParam);
  return command == IDOK || command == IDCANCEL || command == IDCLOSE || command == kDoneCommand;
}

BOOL IsContained(const int* ids, int id) {
  for (; *ids; ++ids) {
    if (*ids == id)
      return TRUE;
  }
  return FALSE;
}

ULONGLONG FileBytes(const WIN32_FIND_DATAW& found) {
  // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. High 1 and
  // low 0 give 4294967296 bytes.
  return (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

}  // namespace

// The branches keep the casts lossless, as only sizes below 1 MB are cast to unsigned. 1536 gives
// "1.50 kB (1536 bytes)" and 1572864 gives "1.50 MB (1536.00 kB)". Rounding can reach the next
// unit: 1048575 shows as "1024.00 kB".
void FormatSizeText(WCHAR* out, ULONGLONG bytes) {
  if (bytes < kKiloBytes)
    swprintf(out, kSizeTextChars, u"%u bytes", static_cast<unsigned>(bytes));
  else if (bytes < kMegaBytes)
    swprintf(out, kSizeTextChars, u"%.2f kB (%u bytes)", bytes / kKilo, static_cast<unsigned>(bytes));
  else if (bytes < kGigaBytes)
    swprintf(out, kSizeTextChars, u"%.2f MB (%.2f kB)", bytes / kKilo / kKilo, bytes / kKilo);
  else
    swprintf(out, kSizeTextChars, u"%.2f GB (%.2f MB)", bytes / kKilo / kKilo / kKilo, bytes / kKilo / kKilo);
}

float UsagePercent(ULONGLONG bytes, float storageKb) {
  // Written as a negated comparison so that a NaN size also gives 0. For 268435456 bytes on
  // 1048576 kB the result is 262144 * 100 / 1048576 = 25.
  if (!(storageKb > 0.0f))
    return 0.0f;
  float percent = static_cast<float>(bytes / kKilo * 100.0 / storageKb);
  return std::clamp(percent, 0.0f, 100.0f);
}

float StorageUsagePercent(ULONGLONG total, ULONGLONG free) {
  if (total == 0)
    return 0.0f;
  // Unsigned subtraction would wrap if free exceeded total, so that case counts as nothing used.
  // Total 200 with 50 free gives 75, which UsageBarColour still paints in the fine colour.
  const ULONGLONG used = free < total ? total - free : 0;
  return static_cast<float>(used * 100.0 / total);
}

COLORREF UsageBarColour(float percent) {
  return percent > kUsageWarnPercent ? kUsageWarnColour : kUsageFineColour;
}

// Only the pointer to the items is kept, so the array must outlive the dialog. m_lastPump starts
// at the present tick, so the first pump comes kCountPumpMs after construction at the earliest.
PropertiesDialog::PropertiesDialog(UINT resId, HWND owner, ShellItem* const* items, UINT count, DWORD* changedOut)
    : Dialog(resId, owner), m_lastPump(GetTickCount()), m_items(items), m_count(count), m_changedOut(changedOut) {
  LoadResString(IDS_PROP_COUNTS, m_countsFormat, 128);
  TemplateInLayoutUnits();
  ScrollWhenTooHigh();
}

PropertiesDialog::~PropertiesDialog() {
  // An icon stored in m_icon is owned by the dialog, so a derived class must not put a shared icon
  // there or destroy it itself.
  if (m_icon)
    DestroyIcon(m_icon);
}

void PropertiesDialog::SetLabelBrush() {
  // System colour brushes belong to the system, which is why the destructor does not delete this
  // one.
  m_labelBrush = GetSysColorBrush(COLOR_STATIC);
}

BOOL PropertiesDialog::OnInitDialog() {
  // kCountFolderCommand counts m_path rather than the item, so the path has to be set before that
  // command is handled. Without a first item it stays empty.
  if (m_count && m_items && m_items[0])
    GetItemPath(m_items[0], m_path, MAX_PATH);
  SetLabelBrush();
  return Dialog::OnInitDialog();
}

const int* PropertiesDialog::LabelIds() const {
  return kBaseLabels;
}

HBRUSH PropertiesDialog::OnCtlColor(HDC dc, HWND control) {
  int id = GetDlgCtrlID(control);
  // The name gets the label background but keeps its default text colour. A null result further
  // down makes WindowProc pass the message to the base class.
  if (id == IDC_PROP_NAME)
    return m_labelBrush;
  if (!IsContained(LabelIds(), id))
    return nullptr;
  SetTextColor(dc, kLabelColour);
  SetBkMode(dc, TRANSPARENT);
  return m_labelBrush;
}

// The order matters. WidenLabelColumn shifts controls from where they stand, so the template
// places come first in each pass. StackAttributeBoxes reads the shifted boxes, FitValues needs the
// final widths, and GrowTextRows needs the texts FitValues has chosen.
void PropertiesDialog::Layout() {
  PlaceTemplateInLayoutUnits();
  const int margin = LayoutScale::ScaleX(kDialogMarginUnits);
  // The values end at the margin of the client, beside the scroll bar
  // when there is one, so that what fits their width shows.
  const int fromEdge = margin + ScrollBarWidth(m_hwnd);
  for (const int* id = kStretched; *id; ++id)
    StretchControl(kPlaceRight, fromEdge, 0, *id);
  WidenLabelColumn(margin);
  StackAttributeBoxes(margin);
  int barMargin = margin;
  if (HWND size = Item(IDC_PROP_STORAGE_SIZE)) {
    // As wide as its text, at the right margin.
    RECT box = BoxOf(m_hwnd, size);
    const int width = std::max<int>(box.right - box.left, OwnTextWidth(size) + GetSystemMetrics(SM_CXBORDER));
    box.right = box.left + width;
    PlaceBox(size, box);
    MoveControl(kPlaceRight, fromEdge, 0, IDC_PROP_STORAGE_SIZE);
    barMargin += width + LayoutScale::ScaleX(kStorageSizeGapUnits);
  }
  // barMargin already holds the margin, so only the scroll bar's share of fromEdge is added. With
  // margin 8, scroll bar 13, size text 50 and gap 4 this is 62 + 21 - 8 = 75.
  StretchControl(kPlaceRight, barMargin + fromEdge - margin, 0, IDC_PROP_USAGE_BAR);
  FitValues();
  GrowTextRows(m_hwnd);
  Dialog::Layout();
}

void PropertiesDialog::WidenLabelColumn(int margin) {
  int columnWidth = 0;
  int widest = 0;
  for (const int* id = kColumnLabels; *id; ++id) {
    HWND label = Item(*id);
    // The style bit is tested because IsWindowVisible is also false while the dialog itself is
    // still hidden. Hidden labels do not affect the measured width but are widened with the rest.
    if (!label || !(GetWindowLongW(label, GWL_STYLE) & WS_VISIBLE))
      continue;
    const RECT box = BoxOf(m_hwnd, label);
    columnWidth = std::max<int>(columnWidth, box.right - box.left);
    widest = std::max(widest, OwnTextWidth(label));
  }
  // A widest text of 70 in a column of 60 gives 10: labels grow by 10 and values start 10 further
  // right. The column never shrinks.
  const int wider = widest - columnWidth;
  if (wider <= 0)
    return;
  for (const int* id = kColumnLabels; *id; ++id) {
    if (HWND label = Item(*id)) {
      RECT box = BoxOf(m_hwnd, label);
      box.right += wider;
      PlaceBox(label, box);
    }
  }
  RECT client;
  GetClientRect(m_hwnd, &client);
  for (const int* id = kValueColumn; *id; ++id) {
    HWND value = Item(*id);
    if (!value)
      continue;
    RECT box = BoxOf(m_hwnd, value);
    box.left += wider;
    // The right edge stays put unless it passes the margin, and the box keeps a width of at least
    // 1 when the labels take all the room.
    box.right = std::max(box.left + 1, std::min<int>(box.right, client.right - margin));
    PlaceBox(value, box);
  }
}

void PropertiesDialog::StackAttributeBoxes(int margin) {
  HWND boxes[kAttributeBoxCount];
  bool fit = true;
  RECT client;
  GetClientRect(m_hwnd, &client);
  for (int i = 0; i < kAttributeBoxCount; ++i) {
    boxes[i] = Item(kAttributeBoxes[i]);
    // Nothing has been moved yet, so a dialog lacking one of the boxes keeps its template
    // arrangement.
    if (!boxes[i])
      return;
    const RECT box = BoxOf(m_hwnd, boxes[i]);
    fit = fit && OwnTextWidth(boxes[i]) <= std::min(box.right, client.right) - box.left;
  }
  if (fit)
    return;
  // One box a row, as wide as the column beside the labels; what stood
  // below the last row moves down by the rows added.
  const RECT first = BoxOf(m_hwnd, boxes[0]);
  // The row distance is taken from the hidden box, which must therefore stand one row below the
  // first. With top 100, pitch 16 and height 14, five rows end at 100 + 64 + 14 = 178; a last box
  // ending at 146 moves the controls below by 32.
  const int pitch = BoxOf(m_hwnd, Item(IDC_PROP_HIDDEN)).top - first.top;
  const RECT last = BoxOf(m_hwnd, boxes[kAttributeBoxCount - 1]);
  const int stackedBottom = first.top + (kAttributeBoxCount - 1) * pitch + (last.bottom - last.top);
  // Runs before the boxes are placed; otherwise those stacked below the old last row would be
  // moved as well.
  MoveControlsBelow(m_hwnd, last.bottom, stackedBottom - static_cast<int>(last.bottom));
  for (int i = 0; i < kAttributeBoxCount; ++i) {
    const RECT box = BoxOf(m_hwnd, boxes[i]);
    const RECT row{first.left, first.top + i * pitch, client.right - margin, first.top + i * pitch + box.bottom - box.top};
    PlaceBox(boxes[i], row);
  }
}

// Each id has one slot, reused on later calls. Once all kMaxValueTexts slots are taken, a new id
// gets its text unfitted and FitValues does not touch it again.
void PropertiesDialog::SetValueText(int id, const WCHAR* text, ValueShape shape) {
  ValueText* value = nullptr;
  for (int i = 0; i < m_valueCount && !value; ++i) {
    if (m_values[i].id == id)
      value = &m_values[i];
  }
  if (!value && m_valueCount < kMaxValueTexts)
    value = &m_values[m_valueCount++];
  if (!value) {
    SetDlgItemTextW(m_hwnd, id, text);
    return;
  }
  value->id = id;
  value->shape = shape;
  // wcsncpy writes no terminator when the text fills the count, so the last character is set by
  // hand. Longer texts are cut to MAX_PATH - 1 characters.
  wcsncpy(value->text, text, MAX_PATH - 1);
  value->text[MAX_PATH - 1] = 0;
  if (HWND control = Item(id)) {
    WCHAR shown[MAX_PATH];
    FitValueText(control, value->text, shape, shown, MAX_PATH);
    SetWindowTextW(control, shown);
  }
}

void PropertiesDialog::FitValues() {
  for (int i = 0; i < m_valueCount; ++i) {
    HWND control = Item(m_values[i].id);
    if (!control)
      continue;
    WCHAR shown[MAX_PATH];
    FitValueText(control, m_values[i].text, m_values[i].shape, shown, MAX_PATH);
    WCHAR current[MAX_PATH] = {};
    GetWindowTextW(control, current, MAX_PATH);
    // Setting an equal text would still repaint the control, so unchanged values are left alone at
    // each layout.
    if (wcscmp(current, shown) != 0)
      SetWindowTextW(control, shown);
  }
}

LRESULT PropertiesDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
      return DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      if (HBRUSH brush = OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
        return reinterpret_cast<LRESULT>(brush);
      return Dialog::WindowProc(message, wParam, lParam);
    case WM_DESTROY:
      // The message may have been dispatched by the pump of a running count, which then has to
      // unwind through its recursion.
      m_stop = TRUE;
      return Dialog::WindowProc(message, wParam, lParam);
    default:
      return Dialog::WindowProc(message, wParam, lParam);
  }
}

BOOL PropertiesDialog::OnCommand(WPARAM wParam, LPARAM) {
  switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
    case IDCLOSE:
    case kDoneCommand:
      // Ends a count that may be running further up the stack, since this command can arrive
      // through PumpDuringCount.
      m_stop = TRUE;
      EndDialog(IDOK);
      return 1;
    case kCountFolderCommand:
      // A counter rather than a flag, because the pump can dispatch a second count command while
      // the first is still running. The totals are added to, not reset.
      ++m_countDepth;
      CountFolder(m_path);
      --m_countDepth;
      PostMessageW(m_hwnd, WM_COMMAND, kShowCountsCommand, 0);
      UpdateUsageBar();
      return 1;
    case kCountItemsCommand:
      ++m_countDepth;
      CountItems();
      --m_countDepth;
      ShowCounts();
      return 1;
    case kShowCountsCommand:
      ShowCounts();
      return 1;
    default:
      return 0;
  }
}

void PropertiesDialog::PumpDuringCount() {
  DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it is
  // 512.
  if (now - m_lastPump < kCountPumpMs)
    return;
  m_lastPump = now;
  if (!m_hwnd || !IsWindow(m_hwnd)) {
    m_stop = TRUE;
    return;
  }
  // The loop below can dispatch this at once, so the figures on screen advance during a long
  // count.
  PostMessageW(m_hwnd, WM_COMMAND, kShowCountsCommand, 0);
  MSG msg;
  // Messages are looked at before they are removed, because one that ends the dialog must still be
  // in the queue for the dialog's own loop.
  while (!m_stop && PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    // A closing command or the window's end stays queued for the dialog.
    if (msg.message == WM_QUIT || (msg.message == WM_DESTROY && msg.hwnd == m_hwnd) ||
        IsClosingCommand(msg, m_hwnd)) {
      m_stop = TRUE;
      break;
    }
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    // IsDialogMessageW dispatches what it handles, such as Tab between controls, so only the other
    // messages are dispatched here.
    if (!IsDialogMessageW(m_hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// Recursive, with a finder and path buffers of its own on the stack at each level. The folder
// passed in is not counted itself. A subfolder whose path does not fit MAX_PATH is counted but not
// entered.
void PropertiesDialog::CountFolder(const WCHAR* folder) {
  WCHAR pattern[MAX_PATH];
  if (m_stop || !JoinPathIfFits(pattern, folder, u"*"))
    return;
  FileFinder finder;
  for (BOOL found = finder.First(pattern); found && !m_stop; found = finder.Next()) {
    PumpDuringCount();
    const WIN32_FIND_DATAW& entry = finder.findData;
    // Entering these two entries would count the same folders again without end.
    if (!wcscmp(entry.cFileName, u".") || !wcscmp(entry.cFileName, u".."))
      continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ++m_folderCount;
      WCHAR below[MAX_PATH];
      if (JoinPathIfFits(below, folder, entry.cFileName))
        CountFolder(below);
      continue;
    }
    ++m_fileCount;
    m_totalBytes += FileBytes(entry);
    if (!(entry.dwFileAttributes & kRomAttributes))
      m_nonRomBytes += FileBytes(entry);
  }
}

// Unlike CountFolder alone, this counts a selected folder itself: two files and a folder holding
// one file give 3 files and 1 folder. Items without a path are skipped.
void PropertiesDialog::CountItems() {
  for (UINT i = 0; i < m_count && !m_stop; ++i) {
    PumpDuringCount();
    const ShellItem* item = m_items[i];
    WCHAR path[MAX_PATH];
    if (!item || !GetItemPath(item, path, MAX_PATH))
      continue;
    if (item->attributes & FILE_ATTRIBUTE_DIRECTORY) {
      ++m_folderCount;
      CountFolder(path);
    } else {
      ++m_fileCount;
      ULONGLONG bytes = item->fileSize;
      WIN32_FIND_DATAW found;
      // The item's field stops at 4 GB: larger files are asked for.
      if (item->fileSize == 0xFFFFFFFFu && FindFile(path, &found))
        bytes = FileBytes(found);
      m_totalBytes += bytes;
      if (!(item->attributes & kRomAttributes))
        m_nonRomBytes += bytes;
    }
    UpdateUsageBar();
  }
}

void PropertiesDialog::ShowCounts() {
  if (!m_hwnd)
    return;
  WCHAR text[kSizeTextChars];
  FormatSizeText(text, m_totalBytes);
  SetValueText(IDC_PROP_SIZE, text, ValueShape::Detail);
  WCHAR counts[160];
  // The resource text is used as the format, so it must hold two int fields, files first and
  // folders second.
  swprintf(counts, 160, m_countsFormat, static_cast<int>(m_fileCount), static_cast<int>(m_folderCount));
  SetValueText(IDC_PROP_CONTAINS, counts, ValueShape::Plain);
  Relayout();
  UpdateUsageBar();
}

void PropertiesDialog::UpdateUsageBar() {
  // With m_fixedPercent set, the share already in m_usagePercent is kept and only the redraw
  // follows.
  if (!m_fixedPercent)
    m_usagePercent = UsagePercent(m_nonRomBytes, m_storageKb);
  HWND bar = m_hwnd ? GetDlgItem(m_hwnd, IDC_PROP_USAGE_BAR) : nullptr;
  if (m_storageKb > 0.0f && bar)
    InvalidateRect(bar, nullptr, FALSE);
}

// Adds up the storages of the items, with main memory counted once. The loop ends at the first
// item lying below a storage.
void PropertiesDialog::ShowStorageSize() {
  float storageKb = 0.0f;
  BOOL memoryCounted = FALSE;
  for (UINT i = 0; i < m_count; ++i) {
    WCHAR path[MAX_PATH];
    if (!m_items[i] || !GetItemPath(m_items[i], path, MAX_PATH))
      continue;
    // The storage is the path's first component.
    WCHAR storage[MAX_PATH];
    wcscpy(storage, path);
    WCHAR* second = storage[0] == u'\\' ? wcschr(storage + 1, u'\\') : nullptr;
    // "\Card\Docs" is cut to "\Card" and is deeper; "\Card" and "\Card\" are storages themselves,
    // so the loop goes on to the next item.
    BOOL deeper = second && second[1];
    if (second)
      *second = 0;
    DWORD attributes = storage[1] ? GetFileAttributesW(storage) : INVALID_FILE_ATTRIBUTES;
    ULARGE_INTEGER total = {};
    // On Windows CE the temporary attribute on a root folder marks a mounted storage. Other paths,
    // and the bare root, count as main memory.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_TEMPORARY)) {
      if (GetDiskFreeSpaceExW(storage, nullptr, &total, nullptr))
        storageKb += static_cast<float>(total.QuadPart / kKilo);
    } else if (!memoryCounted) {
      STORE_INFORMATION store = {};
      if (GetStoreInformation(&store))
        storageKb += static_cast<float>(store.dwStoreSize / kKilo);
      memoryCounted = TRUE;
    }
    if (deeper)
      break;
  }
  m_storageKb = storageKb;
  if (storageKb == 0.0f || !GetDlgItem(m_hwnd, IDC_PROP_STORAGE_SIZE))
    return;
  WCHAR text[32];
  // The limit is 1 GB in kB, and exactly that size still shows as "1024.0 MB".
  if (storageKb <= 1048576.0f)
    swprintf(text, 32, u"%.1f MB", storageKb / kKilo);
  else
    swprintf(text, 32, u"%.1f GB", storageKb / kKilo / kKilo);
  SetItemBold(IDC_PROP_STORAGE_SIZE);
  SetDlgItemTextW(m_hwnd, IDC_PROP_STORAGE_SIZE, text);
}

BOOL PropertiesDialog::DrawItem(const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlID != IDC_PROP_USAGE_BAR)
    return 0;
  HDC dc = item->hDC;
  RECT outline = item->rcItem;
  // The whole bar is drawn: where it is moved to (by scrolling), what was
  // there before must not show through.
  FillRect(dc, &outline, GetSysColorBrush(COLOR_WINDOW));
  // With the null brush Rectangle draws only the frame and leaves the background just filled. The
  // old brush goes back because the DC is borrowed.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, outline.left, outline.top, outline.right, outline.bottom);
  SelectObject(dc, oldBrush);
  RECT inside = outline;
  InflateRect(&inside, -kBarInset, -kBarInset);
  // The share is taken of the outer width and then clipped to the inset: in a bar 100 wide, 50
  // percent fills 50 pixels, while 100 percent stops at the inset edge after 96.
  int width = static_cast<int>((outline.right - outline.left) * m_usagePercent / 100.0f);
  if (width > 0) {
    RECT filled = inside;
    filled.right = std::min(inside.left + width, inside.right);
    HBRUSH brush = CreateSolidBrush(UsageBarColour(m_usagePercent));
    FillRect(dc, &filled, brush);
    DeleteObject(brush);
  }
  WCHAR text[16];
  swprintf(text, 16, u"%.2f%%", m_usagePercent);
  RECT textRect = inside;
  textRect.left = outline.left + kBarTextIndentBorders * GetSystemMetrics(SM_CXBORDER);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColour = SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
  DrawTextW(dc, text, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  return 1;
}
