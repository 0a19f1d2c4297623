/*
 * Turns a value into a thumb position and a pointer position back into a value, and draws the
 * result. Create copies the state of a previous slider, then OnChildrenCreated collects the
 * pictures and fills that drawing depends on. Pointer input runs from HandleMessage through MoveTo
 * and ValueFromPoint, while Draw goes the other way through ValueToPixel. Both directions measure
 * along the axis given by Axis, which follows the selected fill when there is one. The fills'
 * message handlers are replaced, so the slider decides when a fill is drawn.
 */
#include "skin/SliderElement.h"

#include "skin/LevelElement.h"
#include "skin/SkinAttributes.h"
#include "skin/SkinCanvas.h"
#include "skin/SkinContainer.h"
#include "skin/SpriteElement.h"

#include <cstdlib>
#include <cstring>

namespace {

// Maximum and value both start at the largest DWORD. The first SetMax therefore pulls the value
// down with it: SetMax(100) on a new slider leaves the value at 100.
const DWORD kUnsetValue = 0xFFFFFFFF;
const char kMarkName[] = "BM";
// Marks farther than this from a press are never snapped to.
const long long kFarAway = 6666;
// A press this many border widths from a mark lands on it exactly.
const int kSnapBorders = 5;

long long Clamp(long long value, long long low, long long high) { return value < low ? low : value > high ? high : value; }

}  // namespace

SkinElementType* GetSliderElementType() {
  static SkinElementType s_type("slider", &SliderElement::HandleMessage, &SliderElement::Create);
  return &s_type;
}

SliderElement::SliderElement(SkinContext* context, SkinContainer* container)
    : SkinElement(context, container),
      m_width(0),
      m_height(0),
      m_max(kUnsetValue),
      m_value(kUnsetValue),
      m_thumbImage(0),
      m_thumbSize(),
      m_markImage(0),
      m_markSize(),
      m_fills(nullptr),
      m_fillHandler(nullptr),
      m_selectedFill(nullptr),
      m_fillRect(),
      m_marks(nullptr),
      m_showMarks(0),
      m_dragging(0),
      m_pendingFill(nullptr) {}

SliderElement::~SliderElement() { free(m_pendingFill); }

bool SliderElement::Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                           SkinElement* parent, SkinElement* previous, SkinElement** out) {
  if (!out)
    return false;
  *out = nullptr;
  if (!document || !node || !context || !container)
    return false;
  SliderElement* slider =
      NewSkinElement<SliderElement>(GetSliderElementType(), context, container, parent, SkinElementName(node));
  SkinPosition position;
  if (!slider || !FindSkinPosition(node, &position)) {
    if (slider)
      slider->Destroy();
    // From here on a failure must go through Destroy, because the element has already been created
    // for its parent.
    return false;
  }
  slider->m_width = position.width;
  slider->m_height = position.height;
  slider->AddOwnLayer(SkinRect(position.x, position.y, position.width, position.height), nullptr);
  slider->TakeOverCommon(previous);
  if (slider->IsSameKind(previous)) {
    const SliderElement* old = static_cast<const SliderElement*>(previous);
    slider->m_dragging = old->m_dragging;
    slider->SetMax(old->m_max);
    slider->SetValue(old->m_value);
    // Only the name of the old fill can be carried over, since the new slider's own fills do not
    // exist yet. OnChildrenCreated looks the name up and frees the copy.
    if (old->m_selectedFill)
      slider->m_pendingFill = CopySkinText(old->m_selectedFill->GetName());
    slider->m_showMarks = old->m_showMarks;
    if (Mark* marks = old->m_marks.count ? slider->m_marks.Add(old->m_marks.count) : nullptr)
      memcpy(marks, old->m_marks.items, sizeof(Mark) * old->m_marks.count);
  }
  *out = slider;
  return true;
}

void SliderElement::OnChildrenCreated() {
  SkinContainer* container = Container();
  for (SkinElement* child = container->GetRelative(this, kSkinFirstChild); child;
       child = container->GetRelative(child, kSkinNextSibling)) {
    if (IsSpriteElement(child)) {
      const char* name = child->GetName();
      // An unnamed sprite is the thumb and "BM" the mark; sprites with other names are skipped. If
      // a role occurs twice, the later child wins.
      const bool isThumb = !name || !*name;
      if (!isThumb && strcmp(name, kMarkName) != 0)
        continue;
      int& image = isThumb ? m_thumbImage : m_markImage;
      SIZE& size = isThumb ? m_thumbSize : m_markSize;
      image = static_cast<SpriteElement*>(child)->GetImageId();
      if (container->canvas)
        container->canvas->GetImageSize(image, &size);
    } else if (IsLevelElement(child) && m_fills.AppendKeeping(child)) {
      // The fill's handler is saved before it is replaced, because Draw needs it to paint the
      // fill. One field serves all fills, so the last one hooked determines it.
      m_fillHandler = reinterpret_cast<SkinMessageHandler>(child->GetLong(kSkinLongMessageHandler));
      child->SetLong(kSkinLongMessageHandler, reinterpret_cast<LONG_PTR>(&ForwardFillMessage));
    }
  }
  // This has to follow the loop, as SelectFill searches the list filled there. Without a pending
  // name it gets null and selects nothing.
  SelectFill(m_pendingFill);
  free(m_pendingFill);
  m_pendingFill = nullptr;
}

// Fills report the pointer to the slider, which draws the selected fill
// itself; fills that are not selected are not drawn at all.
bool SliderElement::ForwardFillMessage(SkinElement* fill, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  SliderElement* slider = static_cast<SliderElement*>(fill->GetParent());
  // The range covers WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP, which have consecutive
  // numbers.
  if (msg >= WM_MOUSEMOVE && msg <= WM_LBUTTONUP)
    return ForwardMouse(fill, slider, msg, wParam, lParam, result);
  // Returning true reports the message as handled, so nothing is painted here. Draw reaches the
  // fill through m_fillHandler and so bypasses this hook.
  if (msg == kSkinDrawMessage)
    return true;
  return fill->Kind()->messageHandler(fill, msg, wParam, lParam, result);
}

// The new maximum is stored before SetValue runs, so that the value is limited by it. With value
// 80, SetMax(50) lowers the value to 50. SetMax(200) keeps 80 but moves the thumb from 80% to 40%
// of the way, and as SetValue returns early then, the redraw must come from here.
void SliderElement::SetMax(DWORD max) {
  const bool changed = max != m_max;
  m_max = max;
  if (m_selectedFill)
    m_selectedFill->SetMax(max);
  SetValue(m_value);
  if (changed)
    Invalidate(nullptr);  // the same value now lies elsewhere
}

// Fires no event: the application hears only of changes made by the pointer, which HandleMessage
// reports.
void SliderElement::SetValue(DWORD value) {
  if (value > m_max)
    value = m_max;
  if (value == m_value)
    return;
  m_value = value;
  if (m_selectedFill)
    m_selectedFill->SetValue(value);
  Invalidate(nullptr);
}

void SliderElement::SelectFill(const char* name) {
  if (!name) {
    m_selectedFill = nullptr;
    return;
  }
  for (int i = 0; i < m_fills.count; ++i) {
    LevelElement* fill = static_cast<LevelElement*>(m_fills.items[i]);
    if (!fill->GetName() || strcmp(fill->GetName(), name) != 0)
      continue;
    m_selectedFill = fill;
    // The fill may have missed earlier changes, since SetMax and SetValue update just the selected
    // one. It is brought up to date here, the maximum first.
    fill->SetMax(m_max);
    fill->SetValue(m_value);
    CanvasLayer* fillLayer = nullptr;
    CanvasLayer* ownLayer = nullptr;
    Container()->canvas->FindLayer(fill, &fillLayer);
    Container()->canvas->FindLayer(this, &ownLayer);
    if (fillLayer && ownLayer) {
      const CanvasLayerDesc& f = fillLayer->desc;
      const CanvasLayerDesc& o = ownLayer->desc;
      // Both layers share one coordinate system, so subtracting the slider's corner gives slider
      // coordinates: a fill at left 30 in a slider at left 20 gets left 10.
      m_fillRect = RECT{f.left - o.left, f.top - o.top, f.right - o.left, f.bottom - o.top};
    }
    return;
  }
}

void SliderElement::AddMark(DWORD position, DWORD tag) {
  Mark* mark = m_marks.AddKeeping(1);
  if (!mark)
    return;
  *mark = Mark{position, tag};
  // Hidden marks leave the picture unchanged, so no redraw is needed.
  if (m_showMarks)
    Invalidate(nullptr);
}

void SliderElement::ClearMarks() {
  m_marks.Clear();
  if (m_showMarks)
    Invalidate(nullptr);
}

void SliderElement::ShowMarks(bool show) {
  const BYTE flag = show ? 1 : 0;
  if (flag == m_showMarks)
    return;
  m_showMarks = flag;
  Invalidate(nullptr);
}

// The fill's rectangle includes its last pixel, hence the + 1: left 10 and right 109 give a length
// of 100. Without a fill the axis is the full width or height of the slider.
void SliderElement::Axis(long long* length, long long* start) const {
  if (m_selectedFill) {
    *start = IsVertical() ? m_fillRect.top : m_fillRect.left;
    *length = IsVertical() ? static_cast<long long>(m_fillRect.bottom) - m_fillRect.top + 1
                           : static_cast<long long>(m_fillRect.right) - m_fillRect.left + 1;
  } else {
    *start = 0;
    *length = IsVertical() ? m_height : m_width;
  }
}

// All conversions are 64-bit: the slider's maximum and value may be any
// 32-bit numbers, and start out at 0xFFFFFFFF.
int SliderElement::ValueToPixel(DWORD value, int thumbExtent) const {
  // A maximum of 0 leaves one possible position and would divide by zero below.
  if (m_max == 0)
    return 0;
  long long length, start;
  Axis(&length, &start);
  // Vertical sliders grow upwards, so the distance from the top is that of the remaining part:
  // value 25 of 100 counts as 75.
  const long long filled = IsVertical() ? m_max - static_cast<long long>(value) : value;
  // With a fill the thumb is centred on the point and may stick out by half its extent: start 10,
  // length 100, value 50 of 200 and thumb 8 give 10 + 25 - 4 = 31. Without one the thumb stays
  // inside the slider: length 200, thumb 20 and half the maximum give 90.
  if (m_selectedFill)
    return SkinSaturate(start + length * filled / m_max - thumbExtent / 2);
  return SkinSaturate((length - thumbExtent) * filled / m_max);
}

DWORD SliderElement::ValueFromPoint(int x, int y) const {
  if (m_max == 0)
    return 0;
  const int along = IsVertical() ? y : x;
  if (m_showMarks && m_marks.count > 0) {
    long long nearest = kFarAway;
    const Mark* snap = nullptr;
    for (int i = 0; i < m_marks.count; ++i) {
      // Extent 0 gives the point of the mark itself, not the edge of a picture centred on it.
      long long distance = static_cast<long long>(ValueToPixel(m_marks.items[i].position, 0)) - along;
      distance = distance < 0 ? -distance : distance;
      // The strict comparison lets the first of two equally near marks win.
      if (distance < nearest) {
        nearest = distance;
        snap = &m_marks.items[i];
      }
    }
    // With a border of one pixel, a press up to 5 pixels from the mark returns the mark's own
    // position, free of rounding.
    if (snap && nearest <= kSnapBorders * GetSystemMetrics(SM_CXBORDER))
      return snap->position;
  }
  long long length, start;
  Axis(&length, &start);
  if (length < 1)
    return 0;
  // Half the width of one value step, so that a press on a horizontal slider rounds to the nearest
  // value. With length 200 and maximum 10 it is 10: a press at 95 becomes 105 and yields 5, where
  // 95 alone would yield 4. Once the maximum exceeds half the length it is 0.
  const long long half = length / (2 * static_cast<long long>(m_max));
  const long long c = Clamp(along - start + half, 0, length);
  const long long result = IsVertical() ? (length - c) * m_max / length : m_max * c / length;
  return static_cast<DWORD>(result > m_max ? m_max : result);
}

// The result says whether the value changed, which lets callers report a change just once while
// the pointer moves within the same value.
bool SliderElement::MoveTo(int x, int y) {
  const DWORD value = ValueFromPoint(x, y);
  if (value == m_value)
    return false;
  m_value = value;
  if (m_selectedFill)
    m_selectedFill->SetValue(value);
  Invalidate(nullptr);
  return true;
}

void SliderElement::DrawPicture(int imageId, int offset, SIZE size, const RECT& area) {
  const RECT place = IsVertical() ? RECT{0, offset, size.cx, SkinAdd(offset, size.cy)}
                                  : RECT{offset, 0, SkinAdd(offset, size.cx), size.cy};
  RECT part;
  if (!SkinIntersect(place, area, &part))
    return;
  // The source point skips what was clipped off: a picture at 40 drawn into an area starting at 50
  // begins at its own pixel 10.
  const POINT source = {part.left - place.left, part.top - place.top};
  Container()->canvas->DrawImage(this, imageId, &part, &source, 0);
}

// Paints the fill, then the marks, then the thumb, so that each lies over the ones before it.
void SliderElement::Draw(const RECT& area) {
  if (!Container()->canvas)
    return;
  const LONG thumbExtent = IsVertical() ? m_thumbSize.cy : m_thumbSize.cx;
  bool thumbPlaced = false;
  int thumbAt = 0;
  if (m_selectedFill && m_fillHandler) {
    // The rectangle covers the whole fill in the fill's own coordinates, regardless of the area
    // asked for.
    RECT whole = {0, 0, m_fillRect.right - m_fillRect.left, m_fillRect.bottom - m_fillRect.top};
    LRESULT ignored = 0;
    m_fillHandler(m_selectedFill, kSkinDrawMessage, reinterpret_cast<WPARAM>(&whole), 0, &ignored);
    if (m_thumbImage) {
      const LONG fillStart = IsVertical() ? m_fillRect.top : m_fillRect.left;
      // The thumb is centred on the fill's end as the fill itself reports it, so the two cannot
      // drift apart through different rounding. A start of 10, thumb 8 and fill length 25 give 31.
      thumbAt = SkinAdd(fillStart - thumbExtent / 2, m_selectedFill->GetFillLength());
      thumbPlaced = true;
    }
  }
  if (m_showMarks && m_markImage) {
    for (int i = 0; i < m_marks.count; ++i)
      DrawPicture(m_markImage, ValueToPixel(m_marks.items[i].position, 0), m_markSize, area);
  }
  if (m_thumbImage)
    DrawPicture(m_thumbImage, thumbPlaced ? thumbAt : ValueToPixel(m_value, thumbExtent), m_thumbSize, area);
}

bool SliderElement::HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
  SliderElement* slider = static_cast<SliderElement*>(element);
  const int x = SkinPointX(lParam);
  const int y = SkinPointY(lParam);
  switch (msg) {
    case WM_LBUTTONDOWN:
      // A disabled slider swallows the press but starts no drag, so the moves that follow have no
      // effect either.
      if (slider->IsEnabled()) {
        slider->Container()->SetCapture(slider);
        slider->m_dragging = 1;
        if (slider->MoveTo(x, y))
          slider->FireEvent(slider, kSkinEventSliderChange, static_cast<int>(slider->m_value), 0);
      }
      return true;
    case WM_MOUSEMOVE:
      if (slider->IsEnabled() && slider->m_dragging && slider->MoveTo(x, y))
        slider->FireEvent(slider, kSkinEventSliderChange, static_cast<int>(slider->m_value), 0);
      return true;
    case WM_CANCELMODE:
      // The stylus was taken away: the drag ends where the thumb is.
      if (slider->m_dragging) {
        slider->Container()->ReleaseCapture();
        slider->m_dragging = 0;
        if (slider->IsEnabled())
          slider->FireEvent(slider, kSkinEventSliderRelease, static_cast<int>(slider->m_value), 0);
      }
      return true;
    case WM_LBUTTONUP:
      if (!slider->m_dragging)
        return true;
      // A slider disabled during the drag still lets go of the pointer:
      // otherwise the whole frame would stay captured.
      slider->Container()->ReleaseCapture();
      slider->m_dragging = 0;
      if (slider->IsEnabled()) {
        // MoveTo's result is not needed: the release event is fired in any case and carries the
        // final value.
        slider->MoveTo(x, y);
        slider->FireEvent(slider, kSkinEventSliderRelease, static_cast<int>(slider->m_value), 0);
      }
      return true;
    case kSkinDrawMessage:
      slider->Draw(*reinterpret_cast<const RECT*>(wParam));
      return true;
    default:
      return false;
  }
}
