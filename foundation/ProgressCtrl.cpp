// The progress bar.

#include "foundation/ProgressCtrl.h"

#include <algorithm>
#include <cwchar>
#include <new>

namespace {

// A COLORREF holds blue in its high byte, so this is a dark blue, not a red.
constexpr COLORREF kBarColor = 0x800000;
constexpr COLORREF kFrameColor = 0xC0C0C0;
constexpr COLORREF kTextColor = RGB(255, 255, 255);

// The last window looked up and its data: repeated messages to one bar skip
// the window-word lookup. Made or destroyed bars clear it.
struct Cache {
  HWND window = nullptr;
  ProgressCtrlData* data = nullptr;
};
Cache s_cache;

// Null before WM_CREATE has stored the data and after WM_DESTROY; a null result is not cached.
ProgressCtrlData* DataOf(HWND window) {
  if (s_cache.window == window && s_cache.data)
    return s_cache.data;
  ProgressCtrlData* data = reinterpret_cast<ProgressCtrlData*>(GetWindowLongW(window, 0));
  if (data)
    s_cache = Cache{window, data};
  return data;
}

// The sum arrives as long long, so a large relative step cannot overflow before it is limited. The
// ends are sorted because std::clamp needs them in order and a range may run from high to low.
int Limited(const ProgressCtrlData& data, long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::min(data.low, data.high), std::max(data.low, data.high)));
}

// No erasing is asked for, since Paint covers the whole client area itself; that avoids flicker.
void Repaint(HWND window) {
  InvalidateRect(window, nullptr, FALSE);
}

void Paint(ProgressCtrlData* data) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(data->window, &paint);
  if (!hdc)
    return;
  if (!data->barBrush)
    data->barBrush = CreateSolidBrush(kBarColor);
  if (!data->framePen)
    data->framePen = CreatePen(PS_SOLID, 1, kFrameColor);
  GetClientRect(data->window, &data->client);
  const RECT& client = data->client;
  const float fraction = ProgressFraction(*data);
  // Two pixels on each side go to the black and grey frames. In a client 104 wide at 25 of 0..100,
  // inner is 100, the bar covers 2..27 and the rest 27..102. A window narrower than 4 gets no bar.
  const int inner = std::max(0, static_cast<int>(client.right - client.left) - 4);
  data->barWidth = static_cast<int>(static_cast<float>(inner) * fraction);
  // With the null brush the two rectangles draw outlines and leave the inside alone.
  HGDIOBJ previousBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  HGDIOBJ previousPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
  Rectangle(hdc, client.left, client.top, client.right, client.bottom);
  SelectObject(hdc, data->framePen);
  Rectangle(hdc, client.left + 1, client.top + 1, client.right - 1, client.bottom - 1);
  // The pen must not stay selected, since Destroy deletes it later.
  SelectObject(hdc, previousPen);
  SelectObject(hdc, previousBrush);
  const RECT bar{client.left + 2, client.top + 2, client.left + 2 + data->barWidth, client.bottom - 2};
  const RECT rest{bar.right, bar.top, client.right - 2, bar.bottom};
  FillRect(hdc, &bar, data->barBrush);
  FillRect(hdc, &rest, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  WCHAR percent[16];
  // The percentage is cut, not rounded: 2 of 3 shows 66%, and 100% appears only when the bar is
  // full.
  swprintf(percent, 16, u"%d%%", static_cast<int>(fraction * 100.0f));
  SetTextColor(hdc, kTextColor);
  SetBkMode(hdc, TRANSPARENT);
  RECT text = client;
  DrawTextW(hdc, percent, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(data->window, &paint);
}

LRESULT Create(HWND window, const CREATESTRUCTW* create) {
  ProgressCtrlData* data = new (std::nothrow) ProgressCtrlData;
  // Answering -1 to WM_CREATE makes the creation of the window fail.
  if (!data)
    return -1;
  data->window = window;
  data->module = create ? create->hInstance : nullptr;
  SetWindowLongW(window, 0, reinterpret_cast<LONG_PTR>(data));
  // The system may reuse the handle of a destroyed window, so nothing cached may outlive a
  // creation.
  s_cache = Cache{};
  return 0;
}

void Destroy(HWND window, ProgressCtrlData* data) {
  if (data->barBrush)
    DeleteObject(data->barBrush);
  if (data->framePen)
    DeleteObject(data->framePen);
  delete data;
  // Messages can still arrive after WM_DESTROY. With both the window word and the cache cleared,
  // DataOf finds null instead of the deleted data.
  SetWindowLongW(window, 0, 0);
  s_cache = Cache{};
}

}  // namespace

float ProgressFraction(const ProgressCtrlData& data) {
  if (data.high == data.low)
    return 0.0f;
  // The differences are taken in long long because a range as wide as INT_MIN..INT_MAX would
  // overflow int. A reversed range works by the signs: low 100, high 0 and position 75 give -25 /
  // -100 = 0.25.
  const float fraction = static_cast<float>(static_cast<long long>(data.position) - data.low) /
                         static_cast<float>(static_cast<long long>(data.high) - data.low);
  return std::clamp(fraction, 0.0f, 1.0f);
}

LRESULT CALLBACK ProgressCtrlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE)
    return Create(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
  ProgressCtrlData* data = DataOf(window);
  if (!data)
    return 0;
  switch (message) {
    case WM_DESTROY: Destroy(window, data); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(data); return 0;
    case PBM_SETPOS: {
      // The cast to int restores the sign, so a relative move can also go back.
      const long long value = static_cast<int>(wParam);
      const int position = Limited(*data, lParam == 1 ? data->position + value : value);
      if (position != data->position) {
        data->position = position;
        Repaint(window);
      }
      return 0;
    }
    case PBM_STEPIT:
      data->position = std::min(data->position + 1, data->high);
      Repaint(window);
      return 0;
    case PBM_SETRANGE32: {
      const int low = static_cast<int>(wParam);
      const int high = static_cast<int>(lParam);
      // Setting the same range again still resets a position other than 0; with the position at 0
      // there is nothing to repaint.
      if (low == data->low && high == data->high && data->position == 0)
        return 0;
      data->low = low;
      data->high = high;
      data->position = 0;
      Repaint(window);
      return 0;
    }
    case PBM_GETRANGE:
      // The structure is optional; the return value gives one end in any case, low for a nonzero
      // wParam.
      if (PBRANGE* range = reinterpret_cast<PBRANGE*>(lParam)) {
        range->iLow = data->low;
        range->iHigh = data->high;
      }
      return wParam ? data->low : data->high;
    case PBM_GETPOS: return data->position;
    default: return 0;
  }
}
