/*
 * Routes a window's messages to the elements of a skin and lends those elements the capture and
 * timers of that window. HandleMessage sorts them: painting goes to the canvas, a timer tick to
 * the element in its slot, a mouse message to the capturing element or else to the owner of the
 * layer under the point, and what remains to the elements in creation order until one handles it.
 * Create comes before capture and timers, which need the window's handle.
 */
#include "skin/SkinFrame.h"

#include "skin/SkinElement.h"
#include "skin/SkinNode.h"
#include "skin/SkinText.h"

#include <cstdlib>

namespace {

// Each coordinate keeps its low 16 bits, so negatives survive: x = -5, y = 10 packs to 0x000AFFFB,
// and SkinPointX reads -5 back.
LPARAM PackPoint(int x, int y) {
  return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(x)) | (static_cast<DWORD>(static_cast<WORD>(y)) << 16));
}

bool IsMouseMessage(UINT msg) { return msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP; }

}  // namespace

SkinFrame::SkinFrame(SkinContext* context)
    : SkinComponent(context),
      m_timers(nullptr),
      m_sharedUsers(0),
      m_canvas(context),
      m_name(nullptr),
      m_elements(nullptr),
      m_captured(nullptr),
      m_captureOrigin(),
      m_sharedEnabled(true) {
  window = &m_window;
  canvas = &m_canvas;
}

SkinFrame::~SkinFrame() {
  // The window outlives the elements by a moment: it must not hand this
  // half-destroyed frame its last messages.
  m_window.owner = nullptr;
  m_captured = nullptr;
  // The elements go while the window and canvas members still exist; those are destroyed only
  // after this body.
  for (int i = 0; i < m_elements.count; ++i)
    static_cast<SkinElement*>(m_elements.items[i])->Destroy();
  m_elements.Clear();
  free(m_name);
}

bool SkinFrame::Create(DWORD style, int width, int height, HWND parent, UINT id) {
  if (!m_window.Create(style, 0, 0, width, height, parent, id))
    return false;
  m_window.owner = this;
  return canvas->Create(width, height);
}

void SkinFrame::SetName(const char* name) {
  free(m_name);
  m_name = CopySkinText(name);
}

// The pointer is good until the next SetName or the end of the frame.
const char* SkinFrame::GetName() { return m_name; }

void SkinFrame::AddElement(SkinElement* element) {
  if (element && !m_elements.AppendKeeping(element))
    element->Destroy();
}

void SkinFrame::SetCapture(SkinElement* element) {
  m_captured = element;
  CanvasLayer* layer = nullptr;
  canvas->FindLayer(element, &layer);
  // The layer's corner is taken once, so points during the hold stay relative to where the layer
  // was at capture. Without a layer the element gets window coordinates.
  m_captureOrigin = layer ? POINT{layer->desc.left, layer->desc.top} : POINT{0, 0};
  ::SetCapture(m_window.Handle());
}

// Only the frame's own hold is let go: after a cancel another window may
// hold the stylus by now.
void SkinFrame::ReleaseCapture() {
  // Cleared first, because ::ReleaseCapture sends WM_CAPTURECHANGED back to this window: with the
  // element still held, CancelHeldElement would turn an ordinary release into a WM_CANCELMODE.
  m_captured = nullptr;
  if (::GetCapture() == m_window.Handle())
    ::ReleaseCapture();
}

void SkinFrame::StartSharedTimer() { SetTimer(m_window.Handle(), kSkinSharedTimerId, kSkinSharedTimerPeriod, nullptr); }

// kSkinSharedTimerInterval has two roles: as milliseconds it asks for the shared timer, as the
// result it reports failure.
UINT_PTR SkinFrame::AddTimer(SkinElement* element, DWORD milliseconds) {
  if (!element)
    return kSkinSharedTimerInterval;
  if (milliseconds == kSkinSharedTimerInterval) {
    // Users of the shared timer are counted, not listed, so each successful request needs exactly
    // one RemoveTimer.
    if (m_sharedUsers++ == 0)
      StartSharedTimer();
    return kSkinSharedTimerId;
  }
  if (!m_timers.AppendKeeping(element))
    return kSkinSharedTimerInterval;
  // The count already includes the new entry: with ids from 100, the third timer sits at index 2
  // and gets 100 + 3 - 1 = 102.
  const UINT_PTR id = kSkinFirstElementTimerId + m_timers.count - 1;
  SetTimer(m_window.Handle(), id, milliseconds, nullptr);
  return id;
}

void SkinFrame::RemoveTimer(UINT_PTR id) {
  if (id == kSkinSharedTimerId) {
    if (m_sharedUsers > 0 && --m_sharedUsers == 0)
      KillTimer(m_window.Handle(), kSkinSharedTimerId);
    return;
  }
  const UINT_PTR index = id - kSkinFirstElementTimerId;
  if (id < kSkinFirstElementTimerId || index >= static_cast<UINT_PTR>(m_timers.count) || !m_timers.items[index])
    return;
  KillTimer(m_window.Handle(), id);
  // The slot is emptied, not closed up, because ids are derived from indices and a shift would
  // send later timers to the wrong elements. The null also stops a WM_TIMER that was queued before
  // KillTimer.
  m_timers.items[index] = nullptr;
}

SkinElement* SkinFrame::FindByName(const char* name) {
  if (!name)
    return nullptr;
  for (int i = 0; i < m_elements.count; ++i) {
    SkinElement* element = ElementAt(i);
    // Unnamed elements are skipped; among equal names the one created first wins.
    if (element->GetName() && SkinCompareNoCase(element->GetName(), name) == 0)
      return element;
  }
  return nullptr;
}

SkinElement* SkinFrame::GetRelative(SkinElement* element, int relation) {
  if (!element)
    return nullptr;
  if (relation == kSkinFirstChild) {
    for (int i = 0; i < m_elements.count; ++i) {
      if (ElementAt(i)->GetParent() == element)
        return ElementAt(i);
    }
    return nullptr;
  }
  // The siblings in creation order, element itself among them.
  SkinElement* first = nullptr;
  SkinElement* last = nullptr;
  SkinElement* previous = nullptr;
  SkinElement* next = nullptr;
  // previous is overwritten until element is passed, next is set once after it. For siblings A, B,
  // C, D and element B this gives first A, previous A, next C, last D.
  bool passed = false;
  for (int i = 0; i < m_elements.count; ++i) {
    SkinElement* candidate = ElementAt(i);
    if (candidate->GetParent() != element->GetParent())
      continue;
    if (!first)
      first = candidate;
    last = candidate;
    if (candidate == element)
      passed = true;
    else if (!passed)
      previous = candidate;
    else if (!next)
      next = candidate;
  }
  switch (relation) {
    case kSkinFirstSibling: return first;
    case kSkinLastSibling: return last;
    case kSkinNextSibling: return next;
    case kSkinPreviousSibling: return previous;
    default: return nullptr;
  }
}

void SkinFrame::EnableSharedTimer(bool enable) {
  if (enable == m_sharedEnabled)
    return;
  // The user count is left alone, so enabling again resumes the ticks for those still registered.
  if (m_sharedUsers > 0) {
    if (enable)
      StartSharedTimer();
    else
      KillTimer(m_window.Handle(), kSkinSharedTimerId);
  }
  m_sharedEnabled = enable;
}

bool SkinFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_PAINT:
      canvas->Paint(m_window.Handle());
      return true;
    // Answering 1 says the background is erased, which keeps it from being filled before each
    // paint.
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_TIMER:
      return DispatchTimer(wParam, lParam, result);
    case WM_CAPTURECHANGED:
      CancelHeldElement(reinterpret_cast<HWND>(lParam));
      return false;
    default:
      break;
  }
  if (IsMouseMessage(msg))
    return DispatchMouse(msg, wParam, lParam, result);
  return OfferToAll(msg, wParam, lParam, result, true);
}

// The frame lost the stylus while an element held it (a box came up over
// the window): the element lets go without acting, as for a release
// outside it; its release would never come.
void SkinFrame::CancelHeldElement(HWND newHolder) {
  SkinElement* held = m_captured;
  if (!held || newHolder == m_window.Handle())
    return;
  // Cleared before the handler runs, so a capture the handler takes itself is not wiped out
  // afterwards.
  m_captured = nullptr;
  LRESULT ignored = 0;
  if (held->MessageHandler())
    held->MessageHandler()(held, WM_CANCELMODE, 0, 0, &ignored);
}

bool SkinFrame::DispatchTimer(WPARAM id, LPARAM lParam, LRESULT* result) {
  if (id == kSkinSharedTimerId) {
    // Every element with a handler gets the shared tick, whether or not it asked for the timer,
    // and their answers are dropped; *result is reset since any of them may have written to it.
    OfferToAll(WM_TIMER, id, lParam, result, false);
    *result = 0;
    return false;
  }
  const WPARAM index = id - kSkinFirstElementTimerId;
  if (id < kSkinFirstElementTimerId || index >= static_cast<WPARAM>(m_timers.count) || !m_timers.items[index])
    return false;
  SkinElement* element = static_cast<SkinElement*>(m_timers.items[index]);
  return element->MessageHandler() && element->MessageHandler()(element, WM_TIMER, id, lParam, result);
}

bool SkinFrame::DispatchMouse(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  SkinElement* target = m_captured;
  int x, y;
  if (target) {
    // Signed here, since a held stylus may leave the window: x = -3 with the origin at 20 gives
    // -23.
    x = static_cast<short>(LOWORD(lParam)) - m_captureOrigin.x;
    y = static_cast<short>(HIWORD(lParam)) - m_captureOrigin.y;
  } else {
    // Unsigned: points left of or above the window hit nothing.
    CanvasLayer* layer = nullptr;
    canvas->HitTest(LOWORD(lParam), HIWORD(lParam), &layer);
    if (!layer || !layer->desc.owner)
      return false;
    target = static_cast<SkinElement*>(layer->desc.owner);  // a frame's layers are its elements'
    x = LOWORD(lParam) - layer->desc.left;
    y = HIWORD(lParam) - layer->desc.top;
  }
  return target->MessageHandler() && target->MessageHandler()(target, msg, wParam, PackPoint(x, y), result);
}

bool SkinFrame::OfferToAll(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, bool untilHandled) {
  // The count is read on each pass, so an element added by a handler is offered the message as
  // well.
  for (int i = 0; i < m_elements.count; ++i) {
    SkinElement* element = ElementAt(i);
    if (element->MessageHandler() && element->MessageHandler()(element, msg, wParam, lParam, result) && untilHandled)
      return true;
  }
  return false;
}
